/*
 * Fills and empties the handler slots, releasing a slot's old handler before the new one is kept.
 * Setting a non-zero handler also marks the calling thread as the main thread for StoreResults, if
 * none is marked yet.
 */
#include "stores/StoreBridge.h"

#include "engine/script/ScriptEngineManager.h"
#include "stores/StoreResults.h"

StoreBridge::~StoreBridge() {
    replaceHandler(m_scriptHandler, 0);
    replaceHandler(m_payCheckScriptHandler, 0);
}

void StoreBridge::setScriptHandler(int handler) {
    replaceHandler(m_scriptHandler, handler);
}

void StoreBridge::setPayCheckScriptHandler(int handler) {
    replaceHandler(m_payCheckScriptHandler, handler);
}

void StoreBridge::replaceHandler(int& slot, int handler) {
    // Handlers come from scripts, so this is the main thread: results that
    // arrive elsewhere wait for it.
    if (handler != 0) StoreResults::attachToMainLoop();
    replaceScriptHandler(slot, handler);
}

void replaceScriptHandler(int& slot, int handler) {
    // 0 means an empty slot with nothing to release; without a script engine the slot is still
    // overwritten.
    if (slot != 0) {
        if (engine::ScriptEngine* scripts =
                engine::ScriptEngineManager::getInstance()->getScriptEngine()) {
            scripts->removeScriptHandler(slot);
        }
    }
    slot = handler;
}
