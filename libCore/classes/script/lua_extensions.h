// Extra modules offered to scripts through package.preload: "cjson".
#pragma once

struct lua_State;

extern "C" int luaopen_lua_extensions(lua_State* state);
