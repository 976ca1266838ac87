#include "engine/script/ScriptObjectRegistry.h"

#include <algorithm>
#include <vector>

#include "engine/base/Ref.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

namespace engine {
namespace {

// id -> userdata and userdata -> id, both strong: the value lives exactly as
// long as the object.
const char kObjectsKey[] = "engine.objects";

std::vector<lua_State*>& attachedStates() {
    static std::vector<lua_State*> states;
    return states;
}

int g_lastObjectId = 0;

void pushObjectTable(lua_State* state) {
    lua_getfield(state, LUA_REGISTRYINDEX, kObjectsKey);
    if (lua_istable(state, -1)) return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kObjectsKey);
}

void pushTypeMetatable(lua_State* state, const char* typeName) {
    luaL_getmetatable(state, typeName);
    if (!lua_isnil(state, -1)) return;
    lua_pop(state, 1);
    tolua_usertype(state, typeName);
    luaL_getmetatable(state, typeName);
}

// True when `typeName` is the value's type or one derived from it: then the
// value already answers to every member of the requested type.
bool alreadyAnswersAs(lua_State* state, int value, const char* typeName) {
    tolua_Error error;
    // tolua++ reads the index again after pushing: it must be absolute.
    if (value < 0) value = lua_gettop(state) + value + 1;
    return tolua_isusertype(state, value, typeName, 0, &error) != 0;
}

// Moves the value at `value` to `typeName` when that type derives from its
// current one (an object first pushed as a Node and later as a Layer).
void refineType(lua_State* state, int value, const char* typeName) {
    if (alreadyAnswersAs(state, value, typeName)) return;
    if (!lua_getmetatable(state, value)) return;
    lua_rawget(state, LUA_REGISTRYINDEX);
    const char* current = lua_tostring(state, -1);
    if (!current) {
        lua_pop(state, 1);
        return;
    }
    // Probe with a throw-away value of the requested type.
    void** probe = static_cast<void**>(lua_newuserdata(state, sizeof(void*)));
    *probe = nullptr;
    pushTypeMetatable(state, typeName);
    lua_setmetatable(state, -2);
    const bool derived = alreadyAnswersAs(state, -1, current);
    lua_pop(state, 2);
    if (!derived) return;
    pushTypeMetatable(state, typeName);
    lua_setmetatable(state, value);
}

void invalidateIn(lua_State* state, int id) {
    lua_checkstack(state, 4);
    pushObjectTable(state);
    lua_rawgeti(state, -1, id);
    if (void** slot = static_cast<void**>(lua_touserdata(state, -1))) {
        *slot = nullptr;
        // Drop the script-side fields with the object.
        lua_pushvalue(state, TOLUA_NOPEER);
        lua_setfenv(state, -2);
        lua_pushnil(state);
        lua_rawset(state, -3);
    } else {
        lua_pop(state, 1);
    }
    lua_pushnil(state);
    lua_rawseti(state, -2, id);
    lua_pop(state, 1);
}

void objectDestroyed(Ref* object) {
    ScriptObjectRegistry::forget(object);
}

}  // namespace

void ScriptObjectRegistry::push(lua_State* state, Ref* object, const char* typeName) {
    if (!object) {
        lua_pushnil(state);
        return;
    }
    if (!typeName || !*typeName) typeName = "Object";
    lua_checkstack(state, 6);
    pushObjectTable(state);
    int id = object->scriptObjectId();
    if (id != 0) {
        lua_rawgeti(state, -1, id);
        if (lua_isuserdata(state, -1)) {
            lua_remove(state, -2);
            refineType(state, lua_gettop(state), typeName);
            return;
        }
        lua_pop(state, 1);
    } else {
        id = ++g_lastObjectId;
        object->setScriptObjectId(id);
    }
    // Same layout as tolua++'s own values, so its checks and casts apply.
    void** slot = static_cast<void**>(lua_newuserdata(state, sizeof(void*)));
    *slot = object;
    pushTypeMetatable(state, typeName);
    lua_setmetatable(state, -2);
    lua_pushvalue(state, TOLUA_NOPEER);
    lua_setfenv(state, -2);
    lua_pushvalue(state, -1);
    lua_rawseti(state, -3, id);
    lua_pushvalue(state, -1);
    lua_pushinteger(state, id);
    lua_rawset(state, -4);
    lua_remove(state, -2);
}

void ScriptObjectRegistry::forget(Ref* object) {
    if (!object || object->scriptObjectId() == 0) return;
    for (lua_State* state : attachedStates()) invalidateIn(state, object->scriptObjectId());
}

Ref* ScriptObjectRegistry::toObject(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TUSERDATA) return nullptr;
    const int value = index < 0 ? lua_gettop(state) + index + 1 : index;
    // Only values recorded here hold engine objects; others are not read.
    pushObjectTable(state);
    lua_pushvalue(state, value);
    lua_rawget(state, -2);
    const bool recorded = !lua_isnil(state, -1);
    lua_pop(state, 2);
    if (!recorded) return nullptr;
    return static_cast<Ref*>(*static_cast<void**>(lua_touserdata(state, value)));
}

void ScriptObjectRegistry::attach(lua_State* state) {
    auto& states = attachedStates();
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
    Ref::setScriptDestroyHook(objectDestroyed);
}

void ScriptObjectRegistry::detach(lua_State* state) {
    auto& states = attachedStates();
    states.erase(std::remove(states.begin(), states.end(), state), states.end());
    if (states.empty()) Ref::setScriptDestroyHook(nullptr);
}

}  // namespace engine
