/*
 * Runs the generated opener of each area on a Lua state and then the hand-written ones. A static
 * initializer hands this function to LuaStack as a state opener, so no other code here has to call
 * it.
 */
#include "engine/bindings/EngineBindings.h"

#include "engine/script/LuaStack.h"

// Generated openers, one per area.
#define QEV_AREA_OPENER(area) int tolua_engine_##area##_open(lua_State* state);
// Each use declares one function; this one gives int tolua_engine_base_open(lua_State* state).
QEV_AREA_OPENER(base)
QEV_AREA_OPENER(platform)
QEV_AREA_OPENER(scheduler)
QEV_AREA_OPENER(actions)
QEV_AREA_OPENER(nodes)
QEV_AREA_OPENER(director)
QEV_AREA_OPENER(input)
QEV_AREA_OPENER(notification)
QEV_AREA_OPENER(network)
QEV_AREA_OPENER(audio)
QEV_AREA_OPENER(drawing)
#undef QEV_AREA_OPENER

int luaopen_engine_bindings(lua_State* state) {
    tolua_engine_base_open(state);
    tolua_engine_platform_open(state);
    tolua_engine_scheduler_open(state);
    tolua_engine_actions_open(state);
    tolua_engine_nodes_open(state);
    tolua_engine_director_open(state);
    tolua_engine_input_open(state);
    tolua_engine_notification_open(state);
    tolua_engine_network_open(state);
    tolua_engine_audio_open(state);
    tolua_engine_drawing_open(state);
    // Must stay last: the manual members are written into class tables that have to exist by then,
    // and replace generated members of the same name.
    engine::openManualBindings(state);
    return 0;
}

namespace {
// Linked whole, so that this runs in every program that links the bindings.
const bool registered = (engine::LuaStack::addStateOpener(luaopen_engine_bindings), true);
}  // namespace
