-- Message-box answers reach script handlers as (result, tag), answered by the
-- desktop Java side from qevrun's --answers list (here: no, yes). One box is
-- open at a time, so the second opens from the first one's answer.
local t = require "testing"
local answers = {}

local function second(result, tag)
    answers[#answers + 1] = { result, tag }
    t.equal("the first box got the first answer", CGameUtility.MsgResultNo, answers[1][1])
    t.equal("its tag came back with it", 41, answers[1][2])
    t.equal("the second box got the second answer", CGameUtility.MsgResultYes, answers[2][1])
    t.equal("with its own tag", 42, answers[2][2])
    -- The shorter forms show boxes whose answers reach no handler.
    CGameUtility:MessageBox("Just so you know", "plain")
    CGameUtility:MessageBox("Two buttons?", "with buttons", CGameUtility.mbbtnOKCanel)
    t.finish()
end

local function first(result, tag)
    answers[#answers + 1] = { result, tag }
    CGameUtility:MessageBox("Really?", "second", CGameUtility.mbbtnYesNo, 42, second)
end

CGameUtility:MessageBox("Keep going?", "first", CGameUtility.mbbtnYesNo, 41, first)
t.contains("a handler must be a function",
    t.errorOf(CGameUtility.MessageBox, CGameUtility, "a", "b", 2, 1, "not a function"),
    -- The last overload tried is the first registered, (text, title): its test fails first.
    "error in function 'MessageBox'.\n     argument #4 is 'number'; '[no object]' expected.")
