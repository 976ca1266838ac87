/*
 * Carries engine events into script functions. A call gets the current engine's stack from
 * stackFor, pushes its arguments in the order the script receives them and passes their number to
 * executeFunctionByHandler, which consumes them. Without a stack nothing is pushed and the result,
 * if there is one, is 0. Timer calls also check a set of held handlers, shared by the whole
 * process.
 */
#include "engine/script/ScriptCalls.h"

#include <cstring>
#include <set>

#include "engine/base/Ref.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"

namespace engine {
namespace {

// Looks the engine up on each call, as it may have been removed or replaced since the last one.
// The first call may also create the Lua state, which getLuaStack builds on demand.
LuaStack* stackFor(int handler) {
    if (handler <= 0) return nullptr;
    ScriptEngine* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    return engine ? engine->getLuaStack() : nullptr;
}

bool holding = false;
std::set<int> held;

// `text` must not be null: strlen reads it before pushString could make it nil.
void pushText(LuaStack* stack, const char* text) {
    stack->pushString(text, std::strlen(text));
}

}  // namespace

int scriptCall(int handler) {
    LuaStack* stack = stackFor(handler);
    return stack ? stack->executeFunctionByHandler(handler, 0) : 0;
}

void scriptCallWithFloat(int handler, float value) {
    LuaStack* stack = stackFor(handler);
    if (!stack || held.count(handler)) return;
    // A failed call returns 0, as does a function without a result, so failure is read from the
    // error count: 7 before and 8 after holds the handler. An error reported by the scripts' own
    // __G__TRACKBACK__ shows here only if that counts it.
    const int errorsBefore = LuaStack::errorCount();
    stack->pushFloat(value);
    stack->executeFunctionByHandler(handler, 1);
    if (holding && LuaStack::errorCount() != errorsBefore) held.insert(handler);
}

void holdFailingTimers(bool hold) {
    holding = hold;
    // Turning holding off also lets the held handlers run again; otherwise scriptCallWithFloat
    // would go on skipping them.
    if (!hold) held.clear();
}

void releaseHeldTimers() {
    held.clear();
}

int scriptCallWithObjects(int handler, Ref* first, const char* firstType, Ref* second,
                          const char* secondType, bool pushSecond) {
    LuaStack* stack = stackFor(handler);
    if (!stack) return 0;
    int count = 1;
    if (first) {
        stack->pushObject(first, firstType);
    } else {
        stack->pushNil();
    }
    // `pushSecond` tells a null second object, passed as nil with a count of 2, from no second
    // argument at all.
    if (pushSecond) {
        ++count;
        if (second) {
            stack->pushObject(second, secondType);
        } else {
            stack->pushNil();
        }
    }
    return stack->executeFunctionByHandler(handler, count);
}

int scriptCallWithText(int handler, const char* text) {
    LuaStack* stack = stackFor(handler);
    if (!stack) return 0;
    pushText(stack, text);
    return stack->executeFunctionByHandler(handler, 1);
}

int scriptCallTouch(int handler, const char* event, float x, float y) {
    LuaStack* stack = stackFor(handler);
    if (!stack) return 0;
    pushText(stack, event);
    stack->pushFloat(x);
    stack->pushFloat(y);
    return stack->executeFunctionByHandler(handler, 3);
}

int scriptCallTouches(int handler, const char* event, const std::vector<float>& xyid) {
    LuaStack* stack = stackFor(handler);
    if (!stack) return 0;
    pushText(stack, event);
    lua_State* state = stack->getLuaState();
    lua_createtable(state, static_cast<int>(xyid.size()), 0);
    for (std::size_t i = 0; i < xyid.size(); ++i) {
        lua_pushnumber(state, xyid[i]);
        // Lua arrays start at 1, so xyid[0] becomes element 1; two touches fill elements 1 to 6.
        // rawseti pops the number, which puts the table back on top for the next round.
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return stack->executeFunctionByHandler(handler, 2);
}

int scriptCallNotification(int handler, const char* name, Ref* object, const char* objectType) {
    LuaStack* stack = stackFor(handler);
    if (!stack) return 0;
    pushText(stack, name);
    if (object) {
        stack->pushObject(object, objectType);
    } else {
        stack->pushNil();
    }
    return stack->executeFunctionByHandler(handler, 2);
}

void scriptReleaseHandler(int handler) {
    if (LuaStack* stack = stackFor(handler)) stack->removeScriptHandler(handler);
}

}  // namespace engine
