// The game API, generated from the .pkg files: every class in registration
// order in the global table. Both answer 1.
#pragma once

struct lua_State;

int tolua_gameapi_open(lua_State* state);
int luaopen_gameapi(lua_State* state);
