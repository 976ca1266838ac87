/*
 * Adds the hand-written members of String and Dictionary and replaces tolua.cast with a wrapper.
 * Script strings cross as pointer plus length in both directions, so nothing here depends on a
 * terminating zero. openBase expects the class tables to exist already, because setMember silently
 * skips a class that is missing.
 */
#include "engine/bindings/ManualBindings.h"

#include "engine/base/Dictionary.h"
#include "engine/base/String.h"
#include "engine/script/ScriptObjectRegistry.h"

namespace engine::manual {
namespace {

// String:create(bytes) and string:getCString() keep zero bytes.
int stringCreate(lua_State* state) {
    std::size_t length = 0;
    // In a colon call argument 1 is the class table itself, so the bytes are at index 2. A number
    // is accepted too, as Lua converts it to a string.
    const char* bytes = luaL_checklstring(state, 2, &length);
    ScriptObjectRegistry::push(state, String::createWithData(bytes, length), "String");
    return 1;
}

int stringGetCString(lua_State* state) {
    auto* self = selfOf<String>(state, "String", "getCString");
    lua_pushlstring(state, self->bytes().data(), self->bytes().size());
    return 1;
}

int stringLength(lua_State* state) {
    lua_pushinteger(state,
                    static_cast<lua_Integer>(selfOf<String>(state, "String", "length")->length()));
    return 1;
}

// Answers an array from 1 in the iteration order of objects(); an empty dictionary gives an empty
// table.
int dictionaryAllKeys(lua_State* state) {
    auto* self = selfOf<Dictionary>(state, "Dictionary", "allKeys");
    lua_newtable(state);
    int index = 0;
    for (const auto& entry : self->objects()) {
        lua_pushlstring(state, entry.first.data(), entry.first.size());
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

// tolua.cast on an engine object answers its one value (moved to the requested
// type when that is more derived) instead of a second value for the object.
int castEngineObject(lua_State* state) {
    Ref* object = ScriptObjectRegistry::toObject(state, 1);
    // lua_isstring is also true for a number. An argument 1 that is not an engine object, or a
    // missing type name, falls through to the wrapped function.
    if (object && lua_isstring(state, 2)) {
        ScriptObjectRegistry::push(state, object, lua_tostring(state, 2));
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    // The wrapped function goes below its arguments: with two of them the stack holds three
    // values, so gettop - 1 passes 2.
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

void wrapCast(lua_State* state) {
    lua_getglobal(state, "tolua");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_getfield(state, -1, "cast");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 2);
        return;
    }
    // The closure pops the previous cast and keeps it as upvalue 1, which leaves the tolua table
    // at -2 for lua_setfield.
    lua_pushcclosure(state, castEngineObject, 1);
    lua_setfield(state, -2, "cast");
    lua_pop(state, 1);
}

}  // namespace

void openBase(lua_State* state) {
    wrapCast(state);
    setMember(state, "String", "create", stringCreate);
    setMember(state, "String", "getCString", stringGetCString);
    setMember(state, "String", "length", stringLength);
    setMember(state, "Dictionary", "allKeys", dictionaryAllKeys);
}

}  // namespace engine::manual
