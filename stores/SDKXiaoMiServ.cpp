#include "stores/SDKXiaoMiServ.h"

#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

StoreJava& miJava() {
    static StoreJava java("gMiJNIObject is null");
    return java;
}

const char* const kText = "(Ljava/lang/String;)V";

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
    StoreJava& java = miJava();
    java.callVoid("setUserID", kText, info.user_id.c_str());
    java.callVoid("setProductPrice", kText, info.product_price.c_str());
    java.callVoid("setUserName", kText, info.user_name.c_str());
    java.callVoid("setProductID", kText, info.product_id.c_str());
    java.callVoid("setProductName", kText, info.product_name.c_str());
}

void SDKXiaoMiServ::doPay() {
    miJava().callVoid("doXiaoMiPay", "()V");
}

void SDKXiaoMiServ::exitGame() {}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qev_mi_XiaoMiBaseSDK_setJNIEnv(JNIEnv* env,
                                                                       jobject wrapper) {
    miJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_mi_XiaoMiBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                           jboolean ok, jstring s1,
                                                                           jstring s2, jstring s3) {
    const bool succeeded = ok == JNI_TRUE;
    StoreText t1 = succeeded ? StoreText(env, s1) : StoreText();
    StoreText t2 = succeeded ? StoreText(env, s2) : StoreText();
    StoreText t3 = succeeded ? StoreText(env, s3) : StoreText();
    StoreResults::deliverTo([] { return SDKXiaoMiServ::shareSDKXiaoMiServ()->getScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeXiaoMiSDKLoginResponse(
                                    handler, succeeded, t1.c_str(), t2.c_str(), t3.c_str());
                            });
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_mi_XiaoMiBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                         jboolean ok, jstring s1) {
    const bool succeeded = ok == JNI_TRUE;
    StoreText text(env, s1);
    StoreResults::deliverTo(
        [] { return SDKXiaoMiServ::shareSDKXiaoMiServ()->getPayCheckScriptHandler(); },
        [=](CZScriptEngineProtocol* scripts, int handler) {
            scripts->executeXiaoMiSDKPayResponse(handler, succeeded, text.c_str());
        });
}

}  // extern "C"
