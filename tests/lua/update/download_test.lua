-- HttpGetFile downloads a file from the test server (arg[1]) into the writable
-- folder (arg[2]) and reports its events in order.
local t = require "testing"
local host = string.gsub(arg[1], "^http://", "")
local localPath = arg[2] .. "/package.dat"

t.equal("error codes are constants", 8, HttpGetFile.eReceiveFailed)
t.equal("eCreateLocalFileFailed", 3, HttpGetFile.eCreateLocalFileFailed)

local events = {}
local job = HttpGetFile:new()
job:registerScriptHandler(function(event, code, total, received)
    events[#events + 1] = {event = event, code = code, total = total, received = received}
    if event ~= "receiveended" and event ~= "error" then return end
    job:delete()
    local last = events[#events]
    t.equal("the transfer ends with receiveended", "receiveended", last.event)
    local lastReceived = 0
    local ordered = true
    for i = 1, #events - 1 do
        local e = events[i]
        ordered = ordered and e.event == "receiving" and e.received >= lastReceived and e.received <= e.total
        lastReceived = e.received
    end
    t.check("only growing progress comes before it", ordered)
    local file = io.open(localPath, "rb")
    local bytes = file and file:read("*a")
    if file then file:close() end
    t.equal("the whole file arrived", 262144, bytes and #bytes)
    t.finish()
end)
t.equal("download starts", true, job:download(host, 80, "pkg/package.dat", localPath, false))
