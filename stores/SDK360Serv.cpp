/*
 * Sends login, account, payment and quit requests to one shared Java wrapper and routes its
 * callbacks to the scripts. Three handlers split the results: the inherited script handler takes
 * login and cancel, the pay-check handler takes payments, and this class's own finish handler
 * takes the end of the login. For a payment setPayInfo goes first, since payCost carries just
 * three flags. Quitting runs from exitGame through the delayed DelayExitGame to Java;
 * CloseExitView opens the exit gate.
 */
#include "stores/SDK360Serv.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

// The path has to agree with the Java_com_quorvan_qev_QihooBaseSDK_ prefix of the exports below.
// Java finds native methods by that name, so moving the wrapper class means changing both.
StoreJava& qihooJava() {
    static StoreJava java("gJNIObject is null", "com/quorvan/qev/QihooBaseSDK");
    return java;
}

const char* const kText = "(Ljava/lang/String;)V";

SDK360Serv* bridge() {
    return SDK360Serv::shareSDK360Serv();
}

int scriptHandler() {
    return bridge()->getScriptHandler();
}

}  // namespace

int getEnv(JNIEnv** env) {
    return qihooJava().getEnv(env);
}

SDK360Serv* SDK360Serv::shareSDK360Serv() {
    // The static's initialiser runs init() once, before anyone gets the pointer. init() must not
    // call shareSDK360Serv(): re-entering the initialisation of a static is undefined behaviour.
    static SDK360Serv* instance = [] {
        auto* made = new SDK360Serv();
        made->init();
        return made;
    }();
    return instance;
}

// Drops just the handler this class adds. The shared object is never deleted, so this matters for
// the objects scripts make themselves.
SDK360Serv::~SDK360Serv() {
    replaceHandler(m_finishScriptHandler, 0);
}

bool SDK360Serv::init() {
    return true;
}

void SDK360Serv::Login() {
    qihooJava().callVoid("doLogin", "(ZZ)V", false, true);
}

bool SDK360Serv::isLogin() {
    return false;
}

void SDK360Serv::switchAccount() {
    qihooJava().callVoid("doSdkSwitchAccount", "(ZZ)V", false, true);
}

// Each field is a call of its own; one the script left unset goes out as an empty text, never as
// null.
void SDK360Serv::setPayInfo(PayInfo info) {
    StoreJava& java = qihooJava();
    java.callVoid("setAccessToken", kText, info.access_token.c_str());
    java.callVoid("setUserID", kText, info.user_id.c_str());
    java.callVoid("setUserName", kText, info.user_name.c_str());
    java.callVoid("setProductID", kText, info.product_id.c_str());
    java.callVoid("setProductName", kText, info.product_name.c_str());
    java.callVoid("setProductPrice", kText, info.product_price.c_str());
    java.callVoid("setOrderID", kText, info.order_id.c_str());
    java.callVoid("setNotifyUrl", kText, info.notify_url.c_str());
    java.callVoid("setAppExt1", kText, info.appExt1.c_str());
    java.callVoid("setAppExt2", kText, info.appExt2.c_str());
}

std::string SDK360Serv::payCost(bool b1, bool b2, bool b3) {
    qihooJava().callVoid("doSdkPay", "(ZZZ)V", b1, b2, b3);
    return std::string();
}

void SDK360Serv::AntiAddictionQuery(const char* s1, const char* accessToken) {
    qihooJava().callVoid("doSdkAntiAddictionQuery", "(Ljava/lang/String;Ljava/lang/String;)V", s1,
                         accessToken);
}

void SDK360Serv::RealNameRegister(bool, bool, const char*) {}

void SDK360Serv::exitGame() {
    StoreResults::runDelayed(&SDK360Serv::DelayExitGame);
}

void SDK360Serv::DelayExitGame() {
    qihooJava().callVoid("doSdkQuit", "(Z)V", false);
}

void SDK360Serv::setFinishScriptHandler(int handler) {
    replaceHandler(m_finishScriptHandler, handler);
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qev_QihooBaseSDK_setJNIEnv(JNIEnv* env, jobject wrapper) {
    qihooJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_QihooBaseSDK_LoginCallBack(JNIEnv* env, jobject,
                                                                       jstring code) {
    StoreText text(env, code);
    StoreResults::deliverTo(scriptHandler, [=](CZScriptEngineProtocol* scripts, int handler) {
        scripts->execute360SDKResponse(handler, text.c_str());
    });
}

// A cancelled login goes to the same handler and response method as LoginCallBack; the null text
// marks the cancellation.
JNIEXPORT void JNICALL Java_com_quorvan_qev_QihooBaseSDK_LoginCancel(JNIEnv*, jobject) {
    StoreResults::deliverTo(scriptHandler, [](CZScriptEngineProtocol* scripts, int handler) {
        scripts->execute360SDKResponse(handler, nullptr);
    });
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_QihooBaseSDK_PayCallBack(JNIEnv* env, jobject,
                                                                     jint errorCode,
                                                                     jstring errorMsg, jstring s1,
                                                                     jstring s2) {
    StoreText message(env, errorMsg);
    // A null message must not reach %s, which needs a real string. The message ends in this log:
    // the handler receives the code and the two other texts.
    engine::log("PayCallBack errorCode = %d, errorMsg = %s", static_cast<int>(errorCode),
                message.c_str() ? message.c_str() : "(null)");
    StoreText t1(env, s1);
    StoreText t2(env, s2);
    const int code = errorCode;
    StoreResults::deliverTo([] { return bridge()->getPayCheckScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->execute360PayCostResponse(handler, code, t1.c_str(),
                                                                   t2.c_str());
                            });
}

JNIEXPORT void JNICALL
Java_com_quorvan_qev_QihooBaseSDK_Finish360LoginAndStartGameCallBack(JNIEnv*, jobject) {
    StoreResults::deliverTo([] { return bridge()->getFinishScripHandler(); },
                            [](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->execute360SDKLoginFinishResponse(handler);
                            });
}

// No script handler is involved, so this uses deliver with a plain function in place of deliverTo.
JNIEXPORT void JNICALL Java_com_quorvan_qev_QihooBaseSDK_CloseExitView(JNIEnv*, jobject) {
    StoreResults::deliver([] { MutualJava::shareMutualJava()->setexitController(true); });
}

}  // extern "C"
