/*
 * Keeps script functions alive for native code by storing them in a registry table, which the
 * garbage collector treats as in use. The id counter also lives in the registry, so each Lua state
 * counts on its own.
 */
#include "engine/script/ScriptHandlerTable.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace engine {
namespace {

const char kFunctionsKey[] = "engine.functions";
const char kLastIdKey[] = "engine.functions.last";

// Leaves the registry's function table on the stack, making it on first use.
void pushFunctionTable(lua_State* state) {
    lua_getfield(state, LUA_REGISTRYINDEX, kFunctionsKey);
    if (lua_istable(state, -1)) return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kFunctionsKey);
}

}  // namespace

int ScriptHandlerTable::retainFunction(lua_State* state, int index) {
    if (!lua_isfunction(state, index)) return 0;
    // The pushes below would shift a negative index: with 3 values on the stack, -1 becomes 3.
    // Pseudo-indices name no stack slot and stay as they are.
    const int absolute =
        index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
    lua_getfield(state, LUA_REGISTRYINDEX, kLastIdKey);
    // A missing counter reads as 0, so the first id is 1.
    const int id = static_cast<int>(lua_tointeger(state, -1)) + 1;
    lua_pop(state, 1);
    lua_pushinteger(state, id);
    lua_setfield(state, LUA_REGISTRYINDEX, kLastIdKey);

    pushFunctionTable(state);
    lua_pushvalue(state, absolute);
    lua_rawseti(state, -2, id);
    lua_pop(state, 1);
    return id;
}

void ScriptHandlerTable::releaseFunction(lua_State* state, int id) {
    if (id <= 0) return;
    pushFunctionTable(state);
    lua_pushnil(state);
    lua_rawseti(state, -2, id);
    lua_pop(state, 1);
}

bool ScriptHandlerTable::pushFunction(lua_State* state, int id) {
    if (id <= 0) {
        lua_pushnil(state);
        return false;
    }
    pushFunctionTable(state);
    lua_rawgeti(state, -1, id);
    lua_remove(state, -2);
    return lua_isfunction(state, -1);
}

}  // namespace engine
