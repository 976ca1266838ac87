// The conversions the generated bindings call instead of tolua++'s defaults,
// named in the tolua++ hook file: script functions become handler ids, engine
// objects go through ScriptObjectRegistry, and a dead object is refused as an
// argument. Main thread only.
#pragma once

struct lua_State;
struct tolua_Error;

namespace engine {

// A handler argument: only a function passes.
int toluaIsHandler(lua_State* state, int index, const char* type, int def, tolua_Error* error);
// Retains the function and answers a pointer to its id, valid until the next
// call; the generated code copies it at once.
void* toluaToHandler(lua_State* state, int index, void* def);

int toluaIsObject(lua_State* state, int index, const char* type, int def, tolua_Error* error);
void toluaPushObject(lua_State* state, void* object, const char* type);

}  // namespace engine
