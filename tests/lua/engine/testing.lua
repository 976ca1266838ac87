-- Labelled checks for the engine's Lua tests. A failed check is recorded and
-- the run goes on; testing.finish() reports all of them to the runner. An error
-- inside a native call-back (reported through __G__TRACKBACK__) fails the run.
local testing = {}
local failures = {}
local checks = 0

local function fail(label, text)
    failures[#failures + 1] = label .. ': ' .. text .. '\n' .. debug.traceback('', 3)
end

function testing.check(label, condition)
    checks = checks + 1
    if not condition then fail(label, 'expected a true condition') end
end

function testing.equals(label, expected, actual)
    checks = checks + 1
    if expected ~= actual then
        fail(label, string.format('expected %s, got %s', tostring(expected), tostring(actual)))
    end
end

function testing.near(label, expected, actual, tolerance)
    checks = checks + 1
    tolerance = tolerance or 1e-3
    if type(actual) ~= 'number' or math.abs(expected - actual) > tolerance then
        fail(label, string.format('expected %s (within %s), got %s', tostring(expected),
            tostring(tolerance), tostring(actual)))
    end
end

-- Checks that fn raises an error whose text contains `fragment`.
function testing.raises(label, fragment, fn, ...)
    checks = checks + 1
    local ok, message = pcall(fn, ...)
    if ok then
        fail(label, 'expected an error containing "' .. fragment .. '"')
    elseif not tostring(message):find(fragment, 1, true) then
        fail(label, 'expected an error containing "' .. fragment .. '", got: ' .. tostring(message))
    end
end

function testing.frames(n)
    local director = Director:getInstance()
    for _ = 1, n do director:mainLoop() end
end

function testing.finish()
    if checks == 0 then failures[#failures + 1] = 'no checks ran' end
    testFinished(#failures == 0, table.concat(failures, '\n'))
end

function __G__TRACKBACK__(message)
    failures[#failures + 1] = 'error in a call-back: ' .. debug.traceback(tostring(message), 2)
    testFinished(false, table.concat(failures, '\n'))
    return message
end

return testing
