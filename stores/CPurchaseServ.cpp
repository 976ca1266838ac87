#include "stores/CPurchaseServ.h"

#include "engine/script/ScriptEngineManager.h"

CPurchaseServ* CPurchaseServ::sharedPurchaseServ() {
    static CPurchaseServ* instance = new CPurchaseServ();
    return instance;
}

namespace {

void replace(int& slot, int handler) {
    if (slot != 0) {
        if (engine::ScriptEngine* scripts =
                engine::ScriptEngineManager::getInstance()->getScriptEngine()) {
            scripts->removeScriptHandler(slot);
        }
    }
    slot = handler;
}

}  // namespace

CPurchaseServ::~CPurchaseServ() {
    replace(m_scriptHandler, 0);
}

bool CPurchaseServ::init() {
    return true;
}

bool CPurchaseServ::canMakePurchases() {
    return false;
}

void CPurchaseServ::buyProduct(const char*, int handler) {
    replace(m_scriptHandler, handler);
}
