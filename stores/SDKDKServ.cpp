/*
 * Binds the shared account store logic to the Duoku wrapper in Java. Requests run through
 * AccountStore on the same StoreJava object that setJNIEnv serves, and the callbacks add just a
 * handler getter and a script method to ProductStore's deliver functions. Scripts call setPayInfo
 * before doPay, which takes no arguments.
 */
#include "stores/SDKDKServ.h"

#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"

namespace {

StoreJava& dkJava() {
    static StoreJava java("gDKJNIObject is null", "com/quorvan/qevDK/DKBaseSDK");
    return java;
}

}  // namespace

int getDKEnv(JNIEnv** env) {
    return dkJava().getEnv(env);
}

// The base keeps a reference to dkJava()'s static object and the bare name pointer; the static and
// the literal both outlive the bridge.
SDKDKServ::SDKDKServ() : AccountStore(dkJava(), "dkLogout") {}

SDKDKServ* SDKDKServ::shareSDKDKServ() {
    static SDKDKServ* instance = new SDKDKServ();
    return instance;
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qevDK_DKBaseSDK_setJNIEnv(JNIEnv* env, jobject wrapper) {
    dkJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevDK_DKBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                      jboolean ok, jstring s1,
                                                                      jstring s2, jstring s3) {
    // Uses the same JNI_TRUE test as deliverLogin, so the logged 1 or 0 matches the flag the
    // script gets.
    engine::log("dkLoginCallBack _isSucceed = %d", ok == JNI_TRUE ? 1 : 0);
    ProductStore::deliverLogin(
        env, ok, s1, s2, s3, [] { return SDKDKServ::shareSDKDKServ()->getScriptHandler(); },
        &CZScriptEngineProtocol::executeDKSDKLoginResponse);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevDK_DKBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                    jboolean ok, jstring orderId) {
    ProductStore::deliverPay(
        env, ok, orderId, [] { return SDKDKServ::shareSDKDKServ()->getPayCheckScriptHandler(); },
        &CZScriptEngineProtocol::executeDKSDKPayResponse);
}

}  // extern "C"
