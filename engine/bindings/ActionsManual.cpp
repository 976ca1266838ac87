/*
 * Gives Lua a Sequence:create that accepts actions as arguments or in one table. A first pass
 * checks each action and a second collects them, so bad input is refused before any C++ container
 * exists.
 */
#include "engine/bindings/ManualBindings.h"

#include <vector>

#include "engine/actions/Sequence.h"
#include "engine/script/ScriptObjectRegistry.h"

namespace engine::manual {
namespace {

// Sequence:create(a, b, ...) or Sequence:create({a, b, ...}).
int sequenceCreate(lua_State* state) {
    // A single engine object is ruled out here, so it counts as one action rather than a list.
    const bool fromTable = lua_istable(state, 2) && lua_gettop(state) == 2 &&
                           ScriptObjectRegistry::toObject(state, 2) == nullptr;
    const int count = fromTable ? static_cast<int>(lua_objlen(state, 2)) : lua_gettop(state) - 1;
    if (count < 1) return luaL_error(state, "Sequence:create needs at least one action");
    for (int i = 1; i <= count; ++i) {
        if (fromTable) lua_rawgeti(state, 2, i);
        // Stack index 1 holds the receiver of the colon call, so argument i sits at i + 1.
        const int index = fromTable ? lua_gettop(state) : i + 1;
        tolua_Error error;
        if (!toluaIsObject(state, index, "FiniteTimeAction", 0, &error) ||
            lua_isnil(state, index)) {
            return luaL_error(state, "Sequence:create: action %d is not a live FiniteTimeAction",
                              i);
        }
        if (fromTable) lua_pop(state, 1);
    }
    Sequence* sequence = nullptr;
    {
        // Lives in its own block, so it is freed before push; a Lua error raised by longjmp would
        // skip its destructor.
        std::vector<FiniteTimeAction*> actions;
        for (int i = 1; i <= count; ++i) {
            if (fromTable) lua_rawgeti(state, 2, i);
            const int index = fromTable ? lua_gettop(state) : i + 1;
            actions.push_back(
                static_cast<FiniteTimeAction*>(tolua_tousertype(state, index, nullptr)));
            if (fromTable) lua_pop(state, 1);
        }
        sequence = Sequence::create(actions);
    }
    ScriptObjectRegistry::push(state, sequence, "Sequence");
    return 1;
}

}  // namespace

void openActions(lua_State* state) {
    setMember(state, "Sequence", "create", sequenceCreate);
}

}  // namespace engine::manual
