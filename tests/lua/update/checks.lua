-- Labelled checks; CTest reads the "ok"/"not ok" lines and the closing summary.
local checks = {}
local count, failures = 0, 0

function checks.check(label, condition, detail)
    count = count + 1
    if condition then
        print("ok " .. label)
    else
        failures = failures + 1
        print("not ok " .. label .. (detail and (": " .. detail) or ""))
    end
end

function checks.equal(label, expected, actual)
    checks.check(label, expected == actual,
        string.format("expected %q, got %q", tostring(expected), tostring(actual)))
end

-- Ends the run: the summary line when every check passed, exit code 1 otherwise.
function checks.finish()
    if failures == 0 then
        print(string.format("all %d checks passed", count))
        os.exit(0)
    end
    print(string.format("%d of %d checks failed", failures, count))
    os.exit(1)
end

return checks
