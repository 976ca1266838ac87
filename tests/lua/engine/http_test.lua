-- HTTP requests from a script against the test server on 127.0.0.1; responses
-- arrive on the main thread during frames.
local t = require('testing')

local client = HttpClient:getInstance()
client:setTimeoutForConnect(5)
client:setTimeoutForRead(5)

local answers = {}
local function request(path, tag)
    local r = HttpRequest:create()
    r:setUrl(HTTP_BASE_URL .. path)
    r:setRequestType(HttpRequest.GET)
    r:setTag(tag)
    r:setResponseScriptHandler(function(from, response)
        answers[tag] = {
            client = from,
            succeed = response:isSucceed(),
            code = response:getResponseCode(),
            body = response:getResponseData(),
            tag = response:getHttpRequest():getTag(),
        }
        if answers.found and answers.missing and answers.bytes then
            t.check('the client is the shared one', rawequal(answers.found.client, client))
            t.equal('200 succeeds', true, answers.found.succeed)
            t.equal('its body', 'hello from the test server\n', answers.found.body)
            t.equal('tag of the first', 'found', answers.found.tag)
            t.equal('404 fails', false, answers.missing.succeed)
            t.equal('with its status', 404, answers.missing.code)
            t.equal('tag of the second', 'missing', answers.missing.tag)
            t.equal('a body with a zero byte arrives whole', 'a\0b', answers.bytes.body)
            t.finish()
        end
    end)
    client:send(r)
end

t.check('the runner gave a server address', type(HTTP_BASE_URL) == 'string')

-- A request body is the string's own bytes: a longer length reads no further.
local post = HttpRequest:create()
post:setRequestType(HttpRequest.POST)
post:setRequestData('a\0bc', 100)
t.equal('body cut to the string', 'a\0bc', post:getRequestData())
post:setRequestData('abcdef', 2)
t.equal('a shorter length is kept', 'ab', post:getRequestData())
t.equal('request type', HttpRequest.POST, post:getRequestType())
t.raises('an unknown request type is refused', 'unknown request type', function()
    post:setRequestType(5)
end)
request('/hello.txt', 'found')
request('/absent.txt', 'missing')
request('/zero.bin', 'bytes')
