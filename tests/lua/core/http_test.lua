-- HTTP answers reach the script as (succeeded, tag, body, code, error); qevrun
-- keeps running frames while the requests are pending.
local t = require "testing"
local base = arg[2]
local results = {}

local function finishWhenBothArrived()
    if not (results.found and results.missing) then return end
    local found, missing = results.found, results.missing
    t.equal("a success arrives as true", true, found[1])
    t.equal("with the request's tag", 5, found[2])
    t.equal("and the body", "hello over http", found[3])
    t.equal("and status 200", 200, found[4])
    t.equal("a failure arrives as false", false, missing[1])
    t.equal("with its tag", 6, missing[2])
    t.equal("without a body", nil, missing[3])
    t.equal("with the status", 404, missing[4])
    t.equal("and an error text", "string", type(missing[5]))
    t.finish()
end

local http = CHttpNetWork:shareHttpNetWork()
t.equal("Get answers true when the request is sent", true,
    http:Get(base .. "/hello.txt", 5, function(...)
        results.found = { ... }
        finishWhenBothArrived()
    end))
http:Get(base .. "/missing.txt", 6, function(...)
    results.missing = { ... }
    finishWhenBothArrived()
end)
