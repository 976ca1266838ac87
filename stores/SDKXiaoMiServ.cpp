/*
 * Sends login and payment requests to the Java wrapper and passes its callbacks on to
 * ProductStore, along with the handler slot and the script engine method each result is meant for.
 * The payment details go out with setPayInfo, ahead of doPay, which passes no arguments. One Java
 * link, miJava(), serves the bridge, the exports and getMiEnv.
 */
#include "stores/SDKXiaoMiServ.h"

#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/ProductStore.h"

namespace {

StoreJava& miJava() {
    static StoreJava java("gMiJNIObject is null", "com/quorvan/qev/mi/XiaoMiBaseSDK");
    return java;
}

}  // namespace

int getMiEnv(JNIEnv** env) {
    return miJava().getEnv(env);
}

SDKXiaoMiServ* SDKXiaoMiServ::shareSDKXiaoMiServ() {
    static SDKXiaoMiServ* instance = new SDKXiaoMiServ();
    return instance;
}

void SDKXiaoMiServ::Login() {
    miJava().callVoid("doLogin", "()V");
}

bool SDKXiaoMiServ::isLogin() {
    return false;
}

void SDKXiaoMiServ::setPayInfo(XiaoMiPayInfo info) {
    ProductStore::sendProduct(miJava(), info);
}

void SDKXiaoMiServ::doPay() {
    miJava().callVoid("doXiaoMiPay", "()V");
}

void SDKXiaoMiServ::exitGame() {}

extern "C" {

// The runtime finds these exports by name, so package, class and method must match the Java
// declarations, with underscores for the dots.
JNIEXPORT void JNICALL Java_com_quorvan_qev_mi_XiaoMiBaseSDK_setJNIEnv(JNIEnv* env,
                                                                       jobject wrapper) {
    miJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_mi_XiaoMiBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                           jboolean ok, jstring s1,
                                                                           jstring s2, jstring s3) {
    // The slot is given as a function, not a value, which leaves the moment of reading it to
    // ProductStore.
    ProductStore::deliverLogin(
        env, ok, s1, s2, s3, [] { return SDKXiaoMiServ::shareSDKXiaoMiServ()->getScriptHandler(); },
        &CZScriptEngineProtocol::executeXiaoMiSDKLoginResponse);
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_mi_XiaoMiBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                         jboolean ok, jstring s1) {
    ProductStore::deliverPay(
        env, ok, s1, [] { return SDKXiaoMiServ::shareSDKXiaoMiServ()->getPayCheckScriptHandler(); },
        &CZScriptEngineProtocol::executeXiaoMiSDKPayResponse);
}

}  // extern "C"
