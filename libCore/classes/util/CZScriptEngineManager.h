// Holds the current script engine. Main thread only.
#pragma once

class CZScriptEngineProtocol;

class CZScriptEngineManager {
public:
    // Made on first use.
    static CZScriptEngineManager* sharedManager();
    // Forgets the manager; the next sharedManager() makes a new one.
    static void purgeSharedManager();

    CZScriptEngineProtocol* getScriptEngine() const { return m_scriptEngine; }
    // Setting the engine already held keeps it.
    void setScriptEngine(CZScriptEngineProtocol* engine);
    // The manager does not own the engine: the one engine is a process-wide
    // singleton and the interface cannot delete it, so this only forgets it.
    void removeScriptEngine();

private:
    CZScriptEngineManager() = default;
    CZScriptEngineProtocol* m_scriptEngine = nullptr;
};
