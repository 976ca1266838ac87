-- Notes the event in lifecycle.log of the writable folder.
local log = io.open(FileUtils:getInstance():getWritablePath() .. "lifecycle.log", "a")
if log then
    log:write("shakeit_end\n")
    log:close()
end
