-- CHttpNetWork requests with tags against the test server (arg[1] is its URL).
local t = require "testing"
local base = arg[1]
local network = CHttpNetWork:shareHttpNetWork()

local answers = {}
local function remember(success, tag, body, code, err)
    answers[tag] = {success = success, body = body, code = code}
    if answers[1] and answers[2] and answers[3] and answers[4] then
        t.equal("a GET succeeds with status 200", true, answers[1].success)
        t.equal("and hands back its body", "hello from the server\n", answers[1].body)
        t.equal("a second GET is told apart by its tag", "second file\n", answers[2].body)
        t.equal("a POST reaches the server and comes back", "posted text", answers[3].body)
        t.equal("a 404 is a failure", false, answers[4].success)
        t.equal("with its status code", 404, answers[4].code)
        t.equal("and no body", nil, answers[4].body)
        t.finish()
    end
end

t.equal("Get returns true", true, network:Get(base .. "/hello.txt", 1, remember))
t.equal("Get with another tag", true, network:Get(base .. "/second.txt", 2, remember))
t.equal("Send returns true", true, network:Send(base .. "/echo", "posted text", 3, remember))
t.equal("a missing file is still sent", true, network:Get(base .. "/missing.txt", 4, remember))
