/*
 * Writes functions and integers into the global class tables and runs the manual openers of all
 * areas. Both setters leave the Lua stack as they found it, whether or not the class exists.
 */
#include "engine/bindings/ManualBindings.h"

#include "engine/bindings/EngineBindings.h"

namespace engine {
namespace manual {

void setMember(lua_State* state, const char* className, const char* name, lua_CFunction function) {
    lua_getglobal(state, className);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    // A raw set stores straight into the class table without running a __newindex metamethod. It
    // pops name and function, so one pop is left for the table.
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void setConstant(lua_State* state, const char* className, const char* name, int value) {
    lua_getglobal(state, className);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushstring(state, name);
    lua_pushinteger(state, value);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

}  // namespace manual

void openManualBindings(lua_State* state) {
    manual::openBase(state);
    manual::openPlatform(state);
    manual::openNodes(state);
    manual::openActions(state);
    manual::openInput(state);
    manual::openNetwork(state);
    manual::openDrawing(state);
}

}  // namespace engine
