// The engine's script engine: owns the script stack, made on first use. The
// core's Lua engine derives from it. Main thread only.
#pragma once

#include <memory>

namespace engine {

class LuaStack;
class Ref;

class ScriptEngine {
public:
    ScriptEngine();
    virtual ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    virtual LuaStack* getLuaStack();
    // Both answer the script's integer result, 0 on any error (which is logged).
    virtual int executeGlobalFunction(const char* name);
    virtual int executeString(const char* code);
    // Takes an assertion raised while a script runs, logging it with the script's
    // traceback; answers false (not taken) when no script is running.
    virtual bool handleAssert(const char* message);
    // Invalidates the object's script value now, as its destruction would.
    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int handler);

private:
    std::unique_ptr<LuaStack> stack_;
};

}  // namespace engine

#include "engine/script/ScriptEngineManager.h"
