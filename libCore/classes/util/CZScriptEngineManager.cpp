/*
 * Creates the shared manager on demand and lets go of the engine without deleting it.
 */
#include "util/CZScriptEngineManager.h"

namespace {
CZScriptEngineManager* sharedInstance = nullptr;
}

CZScriptEngineManager* CZScriptEngineManager::sharedManager() {
    if (!sharedInstance) sharedInstance = new CZScriptEngineManager();
    return sharedInstance;
}

// Pointers from an earlier sharedManager() dangle after this, so fetch the manager anew. Does
// nothing when there is none.
void CZScriptEngineManager::purgeSharedManager() {
    if (!sharedInstance) return;
    sharedInstance->removeScriptEngine();
    delete sharedInstance;
    sharedInstance = nullptr;
}

void CZScriptEngineManager::setScriptEngine(CZScriptEngineProtocol* engine) {
    if (engine == m_scriptEngine) return;
    removeScriptEngine();
    m_scriptEngine = engine;
}

void CZScriptEngineManager::removeScriptEngine() {
    m_scriptEngine = nullptr;
}
