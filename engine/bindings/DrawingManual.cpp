/*
 * Lets scripts use the enums of progress timers and text alignment as plain integers. Going in, a
 * number is checked before it is cast to the enum; coming out, the enum is cast back to int. The
 * constants and tables set by openDrawing are built from the same enumerators, so a script never
 * has to write the numbers itself.
 */
#include "engine/bindings/ManualBindings.h"

#include "engine/nodes/ProgressTimer.h"
#include "engine/renderer/FontDefinition.h"

namespace engine::manual {
namespace {

int progressTimerSetType(lua_State* state) {
    auto* self = selfOf<ProgressTimer>(state, "ProgressTimer", "setType");
    const int type = static_cast<int>(luaL_checkinteger(state, 2));
    // A cast from int would accept a number that names no enumerator, so only the two known values
    // pass. luaL_error does not come back; the return only gives the function a result on that
    // path.
    if (type != static_cast<int>(ProgressTimer::Type::RADIAL) &&
        type != static_cast<int>(ProgressTimer::Type::BAR)) {
        return luaL_error(state, "unknown progress timer type %d", type);
    }
    self->setType(static_cast<ProgressTimer::Type>(type));
    return 0;
}

int progressTimerGetType(lua_State* state) {
    auto* self = selfOf<ProgressTimer>(state, "ProgressTimer", "getType");
    lua_pushinteger(state, static_cast<int>(self->getType()));
    return 1;
}

}  // namespace

void openDrawing(lua_State* state) {
    setMember(state, "ProgressTimer", "setType", progressTimerSetType);
    setMember(state, "ProgressTimer", "getType", progressTimerGetType);
    // These are the numbers that setType accepts and getType answers, so a script can compare with
    // ProgressTimer.RADIAL directly.
    setConstant(state, "ProgressTimer", "RADIAL", static_cast<int>(ProgressTimer::Type::RADIAL));
    setConstant(state, "ProgressTimer", "BAR", static_cast<int>(ProgressTimer::Type::BAR));
    const NamedValue horizontal[] = {{"LEFT", static_cast<int>(TextAlignment::LEFT)},
                                     {"CENTER", static_cast<int>(TextAlignment::CENTER)},
                                     {"RIGHT", static_cast<int>(TextAlignment::RIGHT)}};
    // The array's length sets the table size, here 3, so a new entry needs no count. The call
    // replaces a global that already has this name.
    setGlobalTable(state, "TextAlignment", horizontal);
    const NamedValue vertical[] = {{"TOP", static_cast<int>(VerticalTextAlignment::TOP)},
                                   {"CENTER", static_cast<int>(VerticalTextAlignment::CENTER)},
                                   {"BOTTOM", static_cast<int>(VerticalTextAlignment::BOTTOM)}};
    setGlobalTable(state, "VerticalTextAlignment", vertical);
}

}  // namespace engine::manual
