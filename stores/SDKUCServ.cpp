/*
 * Forwards login, logout, payment and the floating button to the UC wrapper in Java. Login and
 * payment results go to the script handler and the pay-check handler, each with its code and one
 * text. A logout takes another path, with no handler: the Java callback delivers LogoutCallBack,
 * which schedules DelayLogoutCallBack, which runs a fixed Lua file.
 */
#include "stores/SDKUCServ.h"

#include "app/MutualJava.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

StoreJava& ucJava() {
    static StoreJava java("g_UCJNIObject is null", "com/quorvan/qevuc/uc/SDKUC");
    return java;
}

}  // namespace

int getUCEnv(JNIEnv** env) {
    return ucJava().getEnv(env);
}

SDKUCServ* SDKUCServ::getInstance() {
    static SDKUCServ* instance = new SDKUCServ();
    return instance;
}

// Asks Java to create the floating button; its position and visibility are passed separately, by
// CreateFloatMenu.
bool SDKUCServ::init() {
    ucJava().callVoid("createFloatButton", "()V");
    return true;
}

void SDKUCServ::Login() {
    ucJava().callVoid("login", "()V");
}

void SDKUCServ::logout() {
    ucJava().callVoid("logout", "()V");
}

void SDKUCServ::CreateFloatMenu(float x, float y, bool visible) {
    ucJava().callVoid("showFloatButton", "(FFZ)V", x, y, visible);
}

// The amount stays in front here, as F leads the signature: PayCost(6.0f, "a", "b") calls pay(6.0,
// "a", "b").
void SDKUCServ::PayCost(float amount, const char* s1, const char* s2) {
    ucJava().callVoid("pay", "(FLjava/lang/String;Ljava/lang/String;)V", amount, s1, s2);
}

void SDKUCServ::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

void SDKUCServ::LogoutCallBack() {
    StoreResults::runDelayed(&SDKUCServ::DelayLogoutCallBack);
}

void SDKUCServ::DelayLogoutCallBack() {
    // The engine is looked up when the delay has passed, not when the logout was reported. Without
    // one the logout script is skipped.
    if (CZScriptEngineProtocol* scripts =
            CZScriptEngineManager::sharedManager()->getScriptEngine()) {
        scripts->dofile("luaScript/platform/uc/Logout.lua");
    }
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_setJNIEnv(JNIEnv* env, jobject wrapper) {
    ucJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_LoginResultCallback(JNIEnv* env, jobject,
                                                                           jint code, jstring s1) {
    StoreText text(env, s1);
    const int number = code;
    StoreResults::deliverTo([] { return SDKUCServ::getInstance()->getScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeUCSDKLoginResponse(handler, number, text.c_str());
                            });
}

JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_PayCallback(JNIEnv* env, jobject, jint code,
                                                                   jstring s1) {
    StoreText text(env, s1);
    const int number = code;
    StoreResults::deliverTo([] { return SDKUCServ::getInstance()->getPayCheckScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeUCSDKPayResponse(handler, number, text.c_str());
                            });
}

// Goes through deliver because LogoutCallBack belongs on the main thread; the delay is added
// there, not here.
JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_LogoutCallback(JNIEnv*, jobject) {
    StoreResults::deliver([] { SDKUCServ::getInstance()->LogoutCallBack(); });
}

// The SDK reports these too; the game does not act on them.
JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_InitResultCallback(JNIEnv*, jobject, jint) {}
// The empty body still has to be exported: when Java calls a native method that has no
// implementation, it throws UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_UPoingChargeCallback(JNIEnv*, jobject,
                                                                            jint) {}
JNIEXPORT void JNICALL Java_com_quorvan_qevuc_uc_SDKUC_FloatMenuCallback(JNIEnv*, jobject, jint) {}

}  // extern "C"
