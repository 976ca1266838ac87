/*
 * Each call looks up the engine's Lua stack afresh, pushes the event's values and then runs the
 * handler. Push order is the handler's argument order, and the count given to
 * executeFunctionByHandler, here 2, must match the number of values pushed.
 */
#include "app/ScriptDelivery.h"

#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"

namespace {

engine::LuaStack* currentStack() {
    engine::ScriptEngine* scripts = engine::ScriptEngineManager::getInstance()->getScriptEngine();
    return scripts ? scripts->getLuaStack() : nullptr;
}

}  // namespace

void deliverMessageBoxResultToScript(int handler, int result, int tag) {
    engine::LuaStack* stack = currentStack();
    if (!stack) return;
    stack->pushInt(result);
    stack->pushInt(tag);
    stack->executeFunctionByHandler(handler, 2);
}

void deliverRecursePathToScript(int handler, const char* path, bool isDirectory) {
    engine::LuaStack* stack = currentStack();
    if (!stack) return;
    stack->pushString(path);
    stack->pushBoolean(isDirectory);
    stack->executeFunctionByHandler(handler, 2);
}
