-- Labelled checks for the script tests; qevrun's output is what CTest reads.
local testing = {}
local checks, failures = 0, 0

function testing.check(label, condition, detail)
    checks = checks + 1
    if condition then
        print("ok " .. label)
    else
        failures = failures + 1
        print("not ok " .. label .. (detail and (": " .. detail) or ""))
    end
end

function testing.equal(label, expected, actual)
    testing.check(label, expected == actual,
        string.format("expected %q, got %q", tostring(expected), tostring(actual)))
end

function testing.contains(label, text, part)
    testing.check(label, type(text) == "string" and string.find(text, part, 1, true) ~= nil,
        string.format("%q not found in %q", part, tostring(text)))
end

-- The error a call raises, or nil when it succeeds.
function testing.errorOf(f, ...)
    local ok, message = pcall(f, ...)
    if ok then return nil end
    return tostring(message)
end

function testing.finish()
    if failures > 0 then
        print(string.format("%d of %d checks failed", failures, checks))
        os.exit(1)
    end
    print(string.format("all %d checks passed", checks))
    os.exit(0)
end

return testing
