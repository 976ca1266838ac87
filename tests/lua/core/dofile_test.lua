-- dofile runs archive scripts; their errors are raised into the calling script.
local t = require "testing"
local engine = CZLuaEngine:defaultEngine()

t.equal("the engine is a singleton", true, rawequal(engine, CZLuaEngine:defaultEngine()))
t.equal("dofile answers 1", 1, engine:dofile("luaScript/dofile/ok.lua"))
t.equal("dofile runs the file", 1, dofileRuns)
t.equal("a second dofile reads and runs it again", 1, engine:dofile("luaScript/dofile/ok.lua"))
t.equal("no cache", 2, dofileRuns)

t.equal("a missing file answers 1 without an error", 1, engine:dofile("luaScript/none.lua"))
t.equal("the results of dofile are only its number", 1,
    select("#", engine:dofile("luaScript/dofile/ok.lua")))

local failure = t.errorOf(engine.dofile, engine, "luaScript/dofile/fails.lua")
t.equal("a run error is raised with the file in both places",
    "error loading module luaScript/dofile/fails.lua from file luaScript/dofile/fails.lua :\n\t"
        .. "failing on purpose", failure)

local data, size = engine:getfiledata("luaScript/archived/plain.lua")
t.equal("getfiledata answers a string object", "plain", data and (data:getCString():match("\"(%a+)\"")))
t.equal("getfiledata answers the entry's size", #'return "plain"\n', size)
local none, unchanged = engine:getfiledata("luaScript/none.lua", 5)
t.equal("a missing entry gives nil", nil, none)
t.equal("and the size as it went in", 5, unchanged)

t.contains("a method called on the class table raises its argument error",
    t.errorOf(CZLuaEngine.dofile, CZLuaEngine, "luaScript/dofile/ok.lua"),
    "error in function 'dofile'.\n     argument #1 is ")
t.contains("a method on nil names itself",
    t.errorOf(CZLuaEngine.getfiledata, nil, "x"), "invalid 'self' in function 'getfiledata'")

t.finish()
