/*
 * Forwards login and payment requests as static calls on the Java wrapper's class, and carries the
 * wrapper's callbacks back to the two handler slots of the single SDKXYServ. Payment takes two
 * steps: setPayInfo hands over the details one by one, then doPay starts it without arguments. The
 * callbacks copy their texts first and go through StoreResults, as they may arrive on any thread.
 */
#include "stores/SDKXYServ.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

StoreJava& xyJava() {
    // Built by whoever asks first, be it an export, a bridge method or getXYEnv, so setJNIEnv
    // works before any SDKXYServ exists.
    static StoreJava java("g_XYJNIObject is null", "com/quorvan/qevxy/XYSDK");
    return java;
}

const char* const kText = "(Ljava/lang/String;)V";

// Read when a result is delivered on the main thread, so a handler replaced or unset while the
// result waited is not called.
int scriptHandler() {
    return SDKXYServ::getInstance()->getScriptHandler();
}

int payCheckHandler() {
    return SDKXYServ::getInstance()->getPayCheckScriptHandler();
}

}  // namespace

int getXYEnv(JNIEnv** env) {
    return xyJava().getEnv(env);
}

SDKXYServ* SDKXYServ::getInstance() {
    static SDKXYServ* instance = [] {
        auto* made = new SDKXYServ();
        made->init();
        return made;
    }();
    return instance;
}

bool SDKXYServ::init() {
    return true;
}

void SDKXYServ::Login() {
    xyJava().callVoid("doLogin", "()V");
}

void SDKXYServ::ClearLoginData() {
    xyJava().callVoid("ClearLoginData", "()V");
}

// Each value is its own Java call, so a setter missing in the wrapper is logged and skipped while
// the rest still go out. info is a copy, which keeps the c_str() pointers valid through all the
// calls.
void SDKXYServ::setPayInfo(XYPayInfo info) {
    StoreJava& java = xyJava();
    java.callVoid("setPayRmb", kText, info.mPay_RMB.c_str());
    java.callVoid("setNotifyUrl", kText, info.mNotify_url.c_str());
    java.callVoid("setPayType", kText, info.mPay_type.c_str());
    java.callVoid("setCardID", kText, info.mCard_id.c_str());
    java.callVoid("setCardPass", kText, info.mCard_pass.c_str());
    java.callVoid("setProductPrice", kText, info.mPrice_game.c_str());
    java.callVoid("setProductName", kText, info.mProduct_name.c_str());
    java.callVoid("setProductCount", kText, info.mProduct_count.c_str());
    java.callVoid("setBindID", kText, info.mBind_id.c_str());
    java.callVoid("setAppExt1", kText, info.mAppExt1.c_str());
    java.callVoid("setAppExt2", kText, info.mAppExt2.c_str());
}

void SDKXYServ::doPay() {
    xyJava().callVoid("doXYPay", "()V");
}

void SDKXYServ::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_XYSDK_setJNIEnv(JNIEnv* env, jobject wrapper) {
    xyJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_XYSDK_LoginCallBack(JNIEnv* env, jobject, jboolean ok,
                                                                  jstring s1, jstring s2,
                                                                  jstring s3) {
    const bool succeeded = ok == JNI_TRUE;
    if (succeeded) engine::log("XYLoginCallBack _isSucceed = %d", 1);
    // A failed login still carries its reason in the third text.
    StoreText t1 = succeeded ? StoreText(env, s1) : StoreText();
    StoreText t2 = succeeded ? StoreText(env, s2) : StoreText();
    StoreText t3(env, s3);
    // The Java strings are valid only until this export returns, while the lambda may run a frame
    // later, so it captures UTF-8 copies. After a failed login the first two are null, not empty.
    StoreResults::deliverTo(scriptHandler, [=](CZScriptEngineProtocol* scripts, int handler) {
        scripts->executeXYSDKLoginResponse(handler, succeeded, t1.c_str(), t2.c_str(), t3.c_str());
    });
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_XYSDK_PayCallBack(JNIEnv* env, jobject, jint code,
                                                                jstring errMsg, jstring orderId) {
    engine::log("Java_com_quorvan_qevxy_XYSDK_PayCallBackD");
    StoreText message;
    StoreText order;
    // Texts are read for code 0 only; a code of 5, say, reaches the handler as 5 with two empty
    // strings.
    if (code == 0) {
        message = StoreText(env, errMsg);
        order = StoreText(env, orderId);
        engine::log("_errMsg %s ,orderID %s", message.c_str() ? message.c_str() : "(null)",
                    order.c_str() ? order.c_str() : "(null)");
    }
    const int number = code;
    StoreResults::deliverTo(payCheckHandler, [=](CZScriptEngineProtocol* scripts, int handler) {
        if (number != 0) {
            scripts->executeXYSDKPayResponse(handler, number, "", "");
        } else {
            scripts->executeXYSDKPayResponse(handler, 0, message.c_str(), order.c_str());
        }
    });
}

}  // extern "C"
