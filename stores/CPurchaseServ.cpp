/*
 * Answers that no purchase can be made, and turns a purchase request into a mere swap of the
 * stored script handler, cleared again on destruction.
 */
#include "stores/CPurchaseServ.h"

#include "stores/StoreBridge.h"

CPurchaseServ* CPurchaseServ::sharedPurchaseServ() {
    static CPurchaseServ* instance = new CPurchaseServ();
    return instance;
}

CPurchaseServ::~CPurchaseServ() {
    replaceScriptHandler(m_scriptHandler, 0);
}

bool CPurchaseServ::init() {
    return true;
}

bool CPurchaseServ::canMakePurchases() {
    return false;
}

void CPurchaseServ::buyProduct(const char*, int handler) {
    replaceScriptHandler(m_scriptHandler, handler);
}
