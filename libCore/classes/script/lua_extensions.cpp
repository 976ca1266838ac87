/*
 * Registers the cjson opener in package.preload, so a script's first require of "cjson" runs it.
 */
#include "script/lua_extensions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lua5.1/lua-cjson.h>
}

extern "C" int luaopen_lua_extensions(lua_State* state) {
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    lua_pushcfunction(state, luaopen_cjson);
    lua_setfield(state, -2, "cjson");
    lua_pop(state, 2);
    return 0;
}
