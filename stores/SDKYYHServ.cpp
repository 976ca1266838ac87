#include "stores/SDKYYHServ.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

StoreJava& yyhJava() {
    static StoreJava java("gYYHJNIObject is null");
    return java;
}

const char* const kText = "(Ljava/lang/String;)V";

}  // namespace

int getYYHEnv(JNIEnv** env) {
    return yyhJava().getEnv(env);
}

SDKYYHServ* SDKYYHServ::shareSDKYYHServ() {
    static SDKYYHServ* instance = new SDKYYHServ();
    return instance;
}

void SDKYYHServ::Login() {
    yyhJava().callVoid("doLogin", "()V");
}

bool SDKYYHServ::isLogin() {
    return yyhJava().callBoolean("isLogin", "()Z");
}

void SDKYYHServ::Logout() {
    yyhJava().callVoid("doLogout", "()V");
}

void SDKYYHServ::setPayInfo(YYHPayInfo info) {
    StoreJava& java = yyhJava();
    java.callVoid("setUserID", kText, info.user_id.c_str());
    java.callVoid("setProductPrice", kText, info.product_price.c_str());
    java.callVoid("setUserName", kText, info.user_name.c_str());
    java.callVoid("setProductID", kText, info.product_id.c_str());
    java.callVoid("setProductName", kText, info.product_name.c_str());
    java.callVoid("setPaydes", kText, info.pay_des.c_str());
}

void SDKYYHServ::doPay() {
    yyhJava().callVoid("doPay", "()V");
}

void SDKYYHServ::accountManager() {
    yyhJava().callVoid("accountManager", "()V");
}

void SDKYYHServ::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qevYYH_YYHBaseSDK_setJNIEnv(JNIEnv* env, jobject wrapper) {
    yyhJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevYYH_YYHBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                        jboolean ok, jstring s1,
                                                                        jstring s2, jstring s3) {
    const bool succeeded = ok == JNI_TRUE;
    engine::log("dkLoginCallBack _isSucceed = %d", succeeded ? 1 : 0);
    StoreText t1 = succeeded ? StoreText(env, s1) : StoreText();
    StoreText t2 = succeeded ? StoreText(env, s2) : StoreText();
    StoreText t3 = succeeded ? StoreText(env, s3) : StoreText();
    StoreResults::deliverTo([] { return SDKYYHServ::shareSDKYYHServ()->getScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeYYHSDKLoginResponse(handler, succeeded, t1.c_str(),
                                                                    t2.c_str(), t3.c_str());
                            });
}

JNIEXPORT void JNICALL Java_com_quorvan_qevYYH_YYHBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                      jboolean ok,
                                                                      jstring orderId) {
    const bool succeeded = ok == JNI_TRUE;
    StoreText order(env, orderId);
    StoreResults::deliverTo(
        [] { return SDKYYHServ::shareSDKYYHServ()->getPayCheckScriptHandler(); },
        [=](CZScriptEngineProtocol* scripts, int handler) {
            scripts->executeYYHSDKPayResponse(handler, succeeded, order.c_str());
        });
}

}  // extern "C"
