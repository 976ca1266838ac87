/*
 * Keeps the scheduler's script call and the assertion handler in step with the current engine:
 * both are installed while one is set and both are cleared when it goes.
 */
#include "engine/script/ScriptEngineManager.h"

#include "engine/base/Assert.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/ScriptCalls.h"

namespace engine {

ScriptEngineManager* ScriptEngineManager::getInstance() {
    static ScriptEngineManager manager;
    return &manager;
}

void ScriptEngineManager::setScriptEngine(ScriptEngine* engine) {
    if (engine == engine_) return;
    removeScriptEngine();
    engine_ = engine;
    if (!engine_) return;
    Scheduler::setScriptHandlerCall(&scriptCallWithFloat);
    setAssertHandler([](const char* message) {
        // The handler captures nothing, so it looks up the current engine at each assertion.
        ScriptEngine* current = ScriptEngineManager::getInstance()->getScriptEngine();
        return current && current->handleAssert(message);
    });
}

void ScriptEngineManager::removeScriptEngine() {
    if (!engine_) return;
    engine_ = nullptr;
    Scheduler::setScriptHandlerCall(nullptr);
    setAssertHandler(nullptr);
}

}  // namespace engine
