-- Loaded by tolua++5.1 (-L) before it reads a .pkg file.
--
-- Script functions passed where a LUA_FUNCTION is expected become handler ids.
_is_functions['LUA_FUNCTION'] = 'engine::toluaIsHandler'
_to_functions['LUA_FUNCTION'] = 'engine::toluaToHandler'

-- Engine objects (Object and everything derived from it) go through the
-- engine's object registry. Each .pkg is generated on its own, so the class
-- tree is read from every .pkg file named in -E pkgs=a.pkg,b.pkg (the engine's
-- own and, for another API built on them, that API's too).
local parents = {}
for path in string.gmatch(_extra_parameters.pkgs or '', '[^,]+') do
    local file = assert(io.open(path, 'r'))
    for name, base in string.gmatch(file:read('*a'), 'class%s+([%w_]+)%s*:%s*public%s+([%w_]+)') do
        parents[name] = base
    end
    file:close()
end

local function isEngineObject(name)
    local seen = 0
    while name and seen < 64 do
        if name == 'Object' then return true end
        name = parents[name]
        seen = seen + 1
    end
    return false
end

local function useEngineConversions(name)
    for _, spelling in ipairs({name, 'const ' .. name}) do
        _push_functions[spelling] = 'engine::toluaPushObject'
        _is_functions[spelling] = 'engine::toluaIsObject'
    end
end

useEngineConversions('Object')
for name in pairs(parents) do
    if isEngineObject(name) then useEngineConversions(name) end
end
