/*
 * Keeps two script handlers, one for login and one for logout, and calls them through the script
 * engine when a response method is invoked. Responses run at once on the caller's thread, without
 * the StoreResults queue, so they belong on the main thread.
 */
#include "stores/SinaWeiboServ.h"

#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreBridge.h"

namespace {

CZScriptEngineProtocol* scripts() {
    return CZScriptEngineManager::sharedManager()->getScriptEngine();
}

}  // namespace

SinaWeiboServ* SinaWeiboServ::sharedSinaWeiboServ() {
    static SinaWeiboServ* instance = new SinaWeiboServ();
    return instance;
}

SinaWeiboServ::~SinaWeiboServ() {
    replaceScriptHandler(m_loginScriptHandler, 0);
    replaceScriptHandler(m_logoutScriptHandler, 0);
}

bool SinaWeiboServ::init() {
    return true;
}

// Releases the handler held before, so a second login does not leave the first one's handler
// registered.
void SinaWeiboServ::setLoginScriptHandler(int handler) {
    replaceScriptHandler(m_loginScriptHandler, handler);
}

void SinaWeiboServ::setLogoutScriptHandler(int handler) {
    replaceScriptHandler(m_logoutScriptHandler, handler);
}

void SinaWeiboServ::onAuthorizeResponse(const char* text1, int number, const char* text2,
                                        const char* text3) {
    // Without a script engine the response is dropped.
    if (CZScriptEngineProtocol* engine = scripts()) {
        engine->executeOnAuthorizeResponse(m_loginScriptHandler, text1, number, text2, text3);
    }
}

void SinaWeiboServ::onLogoutResponse(bool flag, int number, const char* text) {
    if (CZScriptEngineProtocol* engine = scripts()) {
        engine->executeOnLogoutResponse(m_logoutScriptHandler, flag, number, text);
    }
}
