/*
 * Passes a message box's answer to a Lua function as two arguments, result then tag; without a
 * script engine the answer is dropped.
 */
#include "app/MutualJava.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"

void deliverMessageBoxResultToScript(int handler, int result, int tag) {
    engine::ScriptEngine* scripts = engine::ScriptEngineManager::getInstance()->getScriptEngine();
    if (!scripts) return;
    engine::LuaStack* stack = scripts->getLuaStack();
    stack->pushInt(result);
    stack->pushInt(tag);
    stack->executeFunctionByHandler(handler, 2);
}
