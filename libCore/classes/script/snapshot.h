// A debugging aid: the global `snapshot()` describes every table, function,
// userdata and thread reachable from the registry.
#pragma once

struct lua_State;

// Raises "Must require in main thread" unless state is the main thread.
extern "C" int luaopen_snapshot(lua_State* state);
