#include "stores/SDKDKServ.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

StoreJava& dkJava() {
    static StoreJava java("gDKJNIObject is null");
    return java;
}

const char* const kText = "(Ljava/lang/String;)V";

}  // namespace

int getDKEnv(JNIEnv** env) {
    return dkJava().getEnv(env);
}

SDKDKServ* SDKDKServ::shareSDKDKServ() {
    static SDKDKServ* instance = new SDKDKServ();
    return instance;
}

void SDKDKServ::Login() {
    dkJava().callVoid("doLogin", "()V");
}

bool SDKDKServ::isLogin() {
    return dkJava().callBoolean("isLogin", "()Z");
}

void SDKDKServ::Logout() {
    dkJava().callVoid("dkLogout", "()V");
}

void SDKDKServ::setPayInfo(DKPayInfo info) {
    StoreJava& java = dkJava();
    java.callVoid("setUserID", kText, info.user_id.c_str());
    java.callVoid("setProductPrice", kText, info.product_price.c_str());
    java.callVoid("setUserName", kText, info.user_name.c_str());
    java.callVoid("setProductID", kText, info.product_id.c_str());
    java.callVoid("setProductName", kText, info.product_name.c_str());
    java.callVoid("setPaydes", kText, info.pay_des.c_str());
}

void SDKDKServ::doPay() {
    dkJava().callVoid("doPay", "()V");
}

void SDKDKServ::accountManager() {
    dkJava().callVoid("accountManager", "()V");
}

void SDKDKServ::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qevDK_DKBaseSDK_setJNIEnv(JNIEnv* env, jobject wrapper) {
    dkJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevDK_DKBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                      jboolean ok, jstring s1,
                                                                      jstring s2, jstring s3) {
    const bool succeeded = ok == JNI_TRUE;
    engine::log("dkLoginCallBack _isSucceed = %d", succeeded ? 1 : 0);
    StoreText t1 = succeeded ? StoreText(env, s1) : StoreText();
    StoreText t2 = succeeded ? StoreText(env, s2) : StoreText();
    StoreText t3 = succeeded ? StoreText(env, s3) : StoreText();
    StoreResults::deliverTo([] { return SDKDKServ::shareSDKDKServ()->getScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeDKSDKLoginResponse(handler, succeeded, t1.c_str(),
                                                                   t2.c_str(), t3.c_str());
                            });
}

JNIEXPORT void JNICALL Java_com_quorvan_qevDK_DKBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                    jboolean ok, jstring orderId) {
    const bool succeeded = ok == JNI_TRUE;
    StoreText order(env, orderId);
    StoreResults::deliverTo([] { return SDKDKServ::shareSDKDKServ()->getPayCheckScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeDKSDKPayResponse(handler, succeeded, order.c_str());
                            });
}

}  // extern "C"
