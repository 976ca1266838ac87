-- Loaded by tolua++ before it reads the game API, with
--   -E enginehooks=FILE   the engine bindings' hook: handler ids, and engine
--                         conversions for every class derived from Object in
--   -E pkgs=A,B,...       the engine's .pkg files and the game API's own
--   -E list=FILE          gameapi.list: the names to declare
dofile(assert(_extra_parameters.enginehooks, "gameapi_hooks.lua needs -E enginehooks=FILE"))

-- Number tables become native int arrays.
_is_functions["LUA_INT_ARRAY"] = "gameApiIsIntArray"
_to_functions["LUA_INT_ARRAY"] = "gameApiToIntArray"

local declared = {}
local file = assert(io.open(assert(_extra_parameters.list, "gameapi_hooks.lua needs -E list=FILE"), "r"))
for line in file:lines() do
    local kind, name = string.match(line, "^(%a+)%s+([%w_]+)")
    if kind == "class" or kind == "engine" or kind == "type" then
        declared[#declared + 1] = name
    end
end
file:close()

-- Scripts may meet every declared name, so each gets its metatable up front.
function pre_output_hook(package)
    _usertype["LUA_FUNCTION"] = nil
    _usertype["LUA_INT_ARRAY"] = nil
    for _, name in ipairs(declared) do
        _usertype[name] = name
    end
end
