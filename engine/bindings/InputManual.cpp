/*
 * Gives scripts four TouchDispatcher members that each pass on a single touch. One template serves
 * all of them, with the dispatcher method to call as its template argument.
 */
#include "engine/bindings/ManualBindings.h"

#include "engine/input/TouchDispatcher.h"

namespace engine::manual {
namespace {

// One touch, in view coordinates (pixels, origin top-left).
template <void (TouchDispatcher::*handle)(int, const int[], const float[], const float[])>
int touchDispatcherHandle(lua_State* state) {
    auto* self = selfOf<TouchDispatcher>(state, "TouchDispatcher", "handleTouches");
    // The id and the two coordinates are passed as arrays of length one, by the addresses of these
    // locals, so the pointers are valid only until this function returns.
    const int id = static_cast<int>(luaL_checkinteger(state, 2));
    const float x = static_cast<float>(luaL_checknumber(state, 3));
    const float y = static_cast<float>(luaL_checknumber(state, 4));
    (self->*handle)(1, &id, &x, &y);
    return 0;
}

}  // namespace

void openInput(lua_State* state) {
    // Each member pointer makes a separate plain function, which is what lua_CFunction needs; no
    // upvalue has to carry the phase.
    setMember(state, "TouchDispatcher", "handleTouchesBegin",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesBegin>);
    setMember(state, "TouchDispatcher", "handleTouchesMove",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesMove>);
    setMember(state, "TouchDispatcher", "handleTouchesEnd",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesEnd>);
    setMember(state, "TouchDispatcher", "handleTouchesCancel",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesCancel>);
}

}  // namespace engine::manual
