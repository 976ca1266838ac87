/*
 * Keeps one LuaStack, created on first demand, and forwards script calls to it. The execute
 * functions create it when needed, while handleAssert and removeScriptHandler use it only if it
 * exists, so neither starts a Lua state.
 */
#include "engine/script/ScriptEngine.h"

#include "engine/base/Log.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptObjectRegistry.h"

extern "C" {
#include <lauxlib.h>
}

namespace engine {

ScriptEngine::ScriptEngine() = default;

ScriptEngine::~ScriptEngine() {
    // Only the installed engine removes itself; destroying another one leaves the installed one in
    // place.
    if (ScriptEngineManager::getInstance()->getScriptEngine() == this) {
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

LuaStack* ScriptEngine::getLuaStack() {
    if (!stack_) stack_ = std::make_unique<LuaStack>();
    return stack_.get();
}

int ScriptEngine::executeGlobalFunction(const char* name) {
    return getLuaStack()->executeGlobalFunction(name);
}

int ScriptEngine::executeString(const char* code) {
    return getLuaStack()->executeString(code);
}

// Returns true once the assert is logged with the script's traceback, and false, logging nothing,
// when no script call is running.
bool ScriptEngine::handleAssert(const char* message) {
    if (!stack_ || !stack_->isRunningScript()) return false;
    lua_State* state = stack_->getLuaState();
    luaL_traceback(state, state, message, 1);
    logError("[LUA ERROR] Assert failed: %s", lua_tostring(state, -1));
    lua_pop(state, 1);
    return true;
}

void ScriptEngine::removeScriptObjectByObject(Ref* object) {
    ScriptObjectRegistry::forget(object);
}

void ScriptEngine::removeScriptHandler(int handler) {
    if (stack_) stack_->removeScriptHandler(handler);
}

}  // namespace engine
