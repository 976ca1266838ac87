#include "stores/SinaWeiboServ.h"

#include "engine/script/ScriptEngineManager.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"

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

CZScriptEngineProtocol* scripts() {
    return CZScriptEngineManager::sharedManager()->getScriptEngine();
}

}  // namespace

SinaWeiboServ* SinaWeiboServ::sharedSinaWeiboServ() {
    static SinaWeiboServ* instance = new SinaWeiboServ();
    return instance;
}

SinaWeiboServ::~SinaWeiboServ() {
    replace(m_loginScriptHandler, 0);
    replace(m_logoutScriptHandler, 0);
}

bool SinaWeiboServ::init() {
    return true;
}

void SinaWeiboServ::setLoginScriptHandler(int handler) {
    replace(m_loginScriptHandler, handler);
}

void SinaWeiboServ::setLogoutScriptHandler(int handler) {
    replace(m_logoutScriptHandler, handler);
}

void SinaWeiboServ::onAuthorizeResponse(const char* text1, int number, const char* text2,
                                        const char* text3) {
    if (CZScriptEngineProtocol* engine = scripts()) {
        engine->executeOnAuthorizeResponse(m_loginScriptHandler, text1, number, text2, text3);
    }
}

void SinaWeiboServ::onLogoutResponse(bool flag, int number, const char* text) {
    if (CZScriptEngineProtocol* engine = scripts()) {
        engine->executeOnLogoutResponse(m_logoutScriptHandler, flag, number, text);
    }
}
