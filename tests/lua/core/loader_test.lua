-- Modules come from the main archive before any file searcher.
local t = require "testing"

local only = require "luaScript.archived.only"
t.equal("a module only in the archive is found", "archive", only.where)
t.equal("require hands the loader's chunk the module name", "luaScript.archived.only", only.name)
t.equal("the archive is asked before the disk", "archive", require "luaScript.both")
t.equal("a module only on disk is found by the later searchers", "disk", (require "diskonly").where)
t.equal("x.lua names: the suffix is cut and added back", "plain",
    require "luaScript/archived/plain.lua")
t.equal("dotted x.lua names", "plain", require "luaScript.archived.plain.lua")

local broken = t.errorOf(require, "luaScript.archived.broken")
t.contains("a syntax error names the module and the file", broken,
    "error loading module luaScript.archived.broken from file luaScript/archived/broken.lua :\n\t")
t.contains("a syntax error carries the compiler's message", broken, "unexpected symbol near '='")

local missing = t.errorOf(require, "nowhere.at.all")
t.contains("a module no searcher finds fails as not found", missing,
    "module 'nowhere.at.all' not found:")
t.contains("the archive loader's part of the report is the module name", missing,
    "no field package.preload['nowhere.at.all']nowhere.at.all")
t.contains("the file searchers still report", missing, "no file './nowhere/at/all.lua'")

t.finish()
