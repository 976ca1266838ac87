// The hand-written members of the engine's bindings, one unit per area beside
// its generated one: what tolua++ cannot express (tables, exact bytes, enums,
// callbacks). Every function of these units checks all its arguments before it
// makes a C++ object with a destructor, so that a script error (a longjmp)
// never skips one. Main thread only.
#pragma once

#include <cstddef>

#include "engine/script/ToluaSupport.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

namespace engine::manual {

// Each adds its area's members to the classes the generated opener made; the
// generated openers run first.
void openBase(lua_State* state);
void openPlatform(lua_State* state);
void openNodes(lua_State* state);
void openActions(lua_State* state);
void openInput(lua_State* state);
void openNetwork(lua_State* state);
void openDrawing(lua_State* state);

template <class T>
T* selfOf(lua_State* state, const char* type, const char* function) {
    tolua_Error error;
    if (!toluaIsObject(state, 1, type, 0, &error) || lua_isnil(state, 1)) {
        luaL_error(state, "invalid 'self' in function '%s'", function);
    }
    return static_cast<T*>(tolua_tousertype(state, 1, nullptr));
}

// For the singletons that are not engine objects (FileUtils, Application).
template <class T>
T* plainSelfOf(lua_State* state, const char* type, const char* function) {
    tolua_Error error;
    if (lua_type(state, 1) != LUA_TUSERDATA || !tolua_isusertype(state, 1, type, 0, &error)) {
        luaL_error(state, "invalid 'self' in function '%s'", function);
    }
    return static_cast<T*>(tolua_tousertype(state, 1, nullptr));
}

// Sets a member of a script class; nothing when the class is not bound.
void setMember(lua_State* state, const char* className, const char* name, lua_CFunction function);
void setConstant(lua_State* state, const char* className, const char* name, int value);

struct NamedValue {
    const char* name;
    int value;
};

template <std::size_t N>
void setGlobalTable(lua_State* state, const char* name, const NamedValue (&values)[N]) {
    lua_createtable(state, 0, static_cast<int>(N));
    for (const NamedValue& entry : values) {
        lua_pushinteger(state, entry.value);
        lua_setfield(state, -2, entry.name);
    }
    lua_setglobal(state, name);
}

}  // namespace engine::manual
