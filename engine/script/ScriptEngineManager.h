// The engine-wide way to reach the current script engine. Setting an engine
// offers every assertion to it before the default report and lets scheduled
// script functions run. The manager does not own the engine. Main thread only.
#pragma once

#include "engine/script/ScriptEngine.h"

namespace engine {

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();

    void setScriptEngine(ScriptEngine* engine);
    // Null when none is set.
    ScriptEngine* getScriptEngine() const { return engine_; }
    void removeScriptEngine();

private:
    ScriptEngineManager() = default;
    ScriptEngine* engine_ = nullptr;
};

}  // namespace engine
