// The package loader that finds modules in the main archive: "a.b" and
// "a/b.lua" both read "a/b.lua". Installed at position 2 of package.loaders.
#pragma once

struct lua_State;

int qev_lua_loader(lua_State* state);
