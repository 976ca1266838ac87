-- The run goes on while a scheduled function is still scheduled.
local scheduler = Director:getInstance():getScheduler()
local ticks, entry = 0, nil
entry = scheduler:scheduleScriptFunc(function()
    ticks = ticks + 1
    if ticks == 3 then
        scheduler:unscheduleScriptEntry(entry)
        print("ticked " .. ticks .. " times")
    end
end, 0, false)
