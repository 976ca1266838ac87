-- snapshot() reports every object with the references that reach it; weak
-- tables contribute no references through their weak side.
local t = require "testing"

local child, keyObject, strongKey = {}, {}, {}
local weakValues = setmetatable({}, { __mode = "v" })
local weakKeys = setmetatable({}, { __mode = "k" })
weakValues.viaWeakValue = child
weakKeys[keyObject] = "value"
local strongKeys = { [strongKey] = true }
function definedHere() return child end
holder = {
    viaStrong = child, keyHolder = keyObject, strongKeyHolder = strongKey,
    weakValues = weakValues, weakKeys = weakKeys, strongKeys = strongKeys,
}

-- A suspended coroutine: its locals are walked with the thread as their parent.
suspended = coroutine.create(function(insideCoroutine)
    local heldByCoroutine = insideCoroutine
    coroutine.yield()
end)
coroutine.resume(suspended, { marker = true })

local report = snapshot()
local function textOf(referrer)
    for identity, text in pairs(report) do
        if string.find(text, " : " .. referrer .. "\n", 1, true) then return identity, text end
    end
end

local identity, childText = textOf("viaStrong")
t.equal("objects are keyed by a light userdata", "userdata", type(identity))
t.check("a table's first line says so", childText and childText:sub(1, 6) == "table\n", childText)
t.check("a strong reference is reported",
    childText and childText:find(" : viaStrong\n", 1, true) ~= nil, childText)
t.check("a weak-valued table reports no reference to its values",
    childText and childText:find("viaWeakValue", 1, true) == nil, childText)
local _, keyText = textOf("keyHolder")
t.check("a weak-keyed table does not walk its keys",
    keyText and keyText:find(" : [key]\n", 1, true) == nil, keyText)
local _, strongKeyText = textOf("strongKeyHolder")
t.check("a plain table walks its keys",
    strongKeyText and strongKeyText:find(" : [key]\n", 1, true) ~= nil, strongKeyText)
local _, functionText = textOf("definedHere")
local firstLine = "snapshot_test.lua:" .. debug.getinfo(definedHere, "S").linedefined .. "\n"
t.check("a script function's first line is its source and line",
    functionText and functionText:find(firstLine, 1, true) ~= nil
        and functionText:find("\n", 1, true) == functionText:find(firstLine, 1, true) + #firstLine - 1,
    functionText)
local _, threadText = textOf("suspended")
t.check("a thread's first line is where it stands", threadText and threadText:find("snapshot_test.lua:", 1, true) ~= nil
    and threadText:find("snapshot_test.lua:", 1, true) < threadText:find("\n", 1, true), threadText)
local lockedText
for _, text in pairs(report) do
    if text:find(" : heldByCoroutine : ", 1, true) then lockedText = text end
end
t.check("a coroutine's locals are walked", lockedText ~= nil)
local registryText
for _, text in pairs(report) do
    if text:find(" : [registry]\n", 1, true) then registryText = text end
end
t.check("the walk starts at the registry", registryText ~= nil)
t.finish()
