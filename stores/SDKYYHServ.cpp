/*
 * Binds the bridge to its own Java link and turns the wrapper's callbacks into results for the
 * scripts' login and payment handlers. Requests are left to the AccountStore base, which is given
 * the link and the name of the logout method when the single SDKYYHServ is built.
 */
#include "stores/SDKYYHServ.h"

#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"

namespace {

StoreJava& yyhJava() {
    static StoreJava java("gYYHJNIObject is null", "com/quorvan/qevYYH/YYHBaseSDK");
    return java;
}

}  // namespace

int getYYHEnv(JNIEnv** env) {
    return yyhJava().getEnv(env);
}

// yyhJava() holds a function-local static, so the link exists before the base class takes it,
// whichever is asked for first.
SDKYYHServ::SDKYYHServ() : AccountStore(yyhJava(), "doLogout") {}

SDKYYHServ* SDKYYHServ::shareSDKYYHServ() {
    static SDKYYHServ* instance = new SDKYYHServ();
    return instance;
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qevYYH_YYHBaseSDK_setJNIEnv(JNIEnv* env, jobject wrapper) {
    yyhJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevYYH_YYHBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                        jboolean ok, jstring s1,
                                                                        jstring s2, jstring s3) {
    engine::log("dkLoginCallBack _isSucceed = %d", ok == JNI_TRUE ? 1 : 0);
    ProductStore::deliverLogin(
        env, ok, s1, s2, s3, [] { return SDKYYHServ::shareSDKYYHServ()->getScriptHandler(); },
        &CZScriptEngineProtocol::executeYYHSDKLoginResponse);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevYYH_YYHBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                      jboolean ok,
                                                                      jstring orderId) {
    // The order id goes to the payment slot; login results use the other one.
    ProductStore::deliverPay(
        env, ok, orderId, [] { return SDKYYHServ::shareSDKYYHServ()->getPayCheckScriptHandler(); },
        &CZScriptEngineProtocol::executeYYHSDKPayResponse);
}

}  // extern "C"
