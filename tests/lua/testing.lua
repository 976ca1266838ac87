-- Labelled checks for every Lua test, whichever runner hosts it (qevrun, the
-- engine's test runner). Each check prints "ok LABEL" or "not ok LABEL: why
-- (where)"; a failed check does not stop the script. finish() prints "all N
-- checks passed" or "F of N checks failed" and ends the run through os.exit,
-- which both runners take over. CTest reads these lines.
local testing = {}
local checks, failures = 0, 0

-- The test file and line of the check's caller.
local function where()
    local info = debug.getinfo(4, "Sl")
    return info and string.format("%s:%d", info.short_src, info.currentline or 0) or "?"
end

local function record(label, condition, detail)
    checks = checks + 1
    if condition then
        print("ok " .. label)
        return
    end
    failures = failures + 1
    print("not ok " .. label .. (detail and (": " .. detail) or "") .. " (" .. where() .. ")")
end

function testing.check(label, condition, detail)
    record(label, condition, detail)
end

function testing.equal(label, expected, actual)
    record(label, expected == actual,
        string.format("expected %q, got %q", tostring(expected), tostring(actual)))
end

function testing.near(label, expected, actual, tolerance)
    tolerance = tolerance or 1e-3
    record(label, type(actual) == "number" and math.abs(expected - actual) <= tolerance,
        string.format("expected %s (within %s), got %s", tostring(expected), tostring(tolerance),
            tostring(actual)))
end

function testing.contains(label, text, part)
    record(label, type(text) == "string" and string.find(text, part, 1, true) ~= nil,
        string.format("%q not found in %q", part, tostring(text)))
end

-- The error a call raises, or nil when it succeeds.
function testing.errorOf(f, ...)
    local ok, message = pcall(f, ...)
    if ok then return nil end
    return tostring(message)
end

-- Checks that fn raises an error whose text contains `fragment`.
function testing.raises(label, fragment, fn, ...)
    local message = testing.errorOf(fn, ...)
    record(label, message ~= nil and string.find(message, fragment, 1, true) ~= nil,
        string.format("expected an error containing %q, got %s", fragment,
            message and string.format("%q", message) or "none"))
end

-- Runs n frames of the engine now.
function testing.frames(n)
    local director = Director:getInstance()
    for _ = 1, n do director:mainLoop() end
end

function testing.finish()
    if checks == 0 then
        failures = failures + 1
        print("not ok no checks ran")
    end
    -- The engine's runner ends the run after the frame, so os.exit may return.
    if failures > 0 then
        print(string.format("%d of %d checks failed", failures, checks))
        os.exit(1)
    else
        print(string.format("all %d checks passed", checks))
        os.exit(0)
    end
end

return testing
