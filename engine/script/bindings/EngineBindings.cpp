/*
 * Fills a new Lua state with the engine's script classes. luaopen_engine_bindings calls the
 * generated opener of each area whose QEV_BIND_ macro is defined, then adds the handwritten
 * functions; static initialisation registers it with LuaStack as a state opener.
 */
#include "engine/script/bindings/EngineBindings.h"

#include "engine/script/LuaStack.h"

// Generated openers, one per bound area.
#define QEV_AREA_OPENER(area) int tolua_engine_##area##_open(lua_State* state);
// All areas are declared, but an area that is switched off is not called and so needs no
// definition.
QEV_AREA_OPENER(base)
QEV_AREA_OPENER(platform)
QEV_AREA_OPENER(scheduler)
QEV_AREA_OPENER(actions)
QEV_AREA_OPENER(nodes)
QEV_AREA_OPENER(director)
QEV_AREA_OPENER(input)
QEV_AREA_OPENER(notification)
QEV_AREA_OPENER(network)
QEV_AREA_OPENER(drawing)
#undef QEV_AREA_OPENER

int luaopen_engine_bindings(lua_State* state) {
#ifdef QEV_BIND_BASE
    tolua_engine_base_open(state);
#endif
#ifdef QEV_BIND_PLATFORM
    tolua_engine_platform_open(state);
#endif
#ifdef QEV_BIND_SCHEDULER
    tolua_engine_scheduler_open(state);
#endif
#ifdef QEV_BIND_ACTIONS
    tolua_engine_actions_open(state);
#endif
#ifdef QEV_BIND_NODES
    tolua_engine_nodes_open(state);
#endif
#ifdef QEV_BIND_DIRECTOR
    tolua_engine_director_open(state);
#endif
#ifdef QEV_BIND_INPUT
    tolua_engine_input_open(state);
#endif
#ifdef QEV_BIND_NOTIFICATION
    tolua_engine_notification_open(state);
#endif
#ifdef QEV_BIND_NETWORK
    tolua_engine_network_open(state);
#endif
#ifdef QEV_BIND_DRAWING
    tolua_engine_drawing_open(state);
#endif
    // Must come last: it writes into the class tables made by the openers above.
    engine::openManualBindings(state);
    return 0;
}

namespace {
// Linked whole, so that this runs in every program that links the bindings.
const bool registered = (engine::LuaStack::addStateOpener(luaopen_engine_bindings), true);
}  // namespace
