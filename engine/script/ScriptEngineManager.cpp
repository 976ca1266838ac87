#include "engine/script/ScriptEngineManager.h"

#include "engine/base/Assert.h"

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
    setAssertHandler([](const char* message) {
        ScriptEngine* current = ScriptEngineManager::getInstance()->getScriptEngine();
        return current && current->handleAssert(message);
    });
}

void ScriptEngineManager::removeScriptEngine() {
    if (!engine_) return;
    engine_ = nullptr;
    setAssertHandler(nullptr);
}

}  // namespace engine
