/*
 * Forwards login, logout and payment to the Downjoy wrapper in Java and brings the login and
 * payment results back to the scripts. Both callbacks first turn their Java strings into
 * StoreText, then hand deliverTo a handler getter and a lambda that calls the matching script
 * method. Exit does not involve the wrapper; it goes to MutualJava's message box.
 */
#include "stores/SDKDJServ.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

// Built on the first call, whichever function makes it, so setJNIEnv and the requests share one
// object and need no start-up order.
StoreJava& djJava() {
    static StoreJava java("g_DJJNIObject is null", "com/quorvan/qev/downjoy/SDKDJ");
    return java;
}

}  // namespace

int getDJEnv(JNIEnv** env) {
    return djJava().getEnv(env);
}

SDKDJServ* SDKDJServ::getInstance() {
    static SDKDJServ* instance = new SDKDJServ();
    return instance;
}

bool SDKDJServ::init() {
    return true;
}

void SDKDJServ::login() {
    djJava().callVoid("Login", "()V");
}

void SDKDJServ::logout() {
    djJava().callVoid("logout", "()V");
}

// The amount moves from second to last place: PayCost("a", 6.0f, "b") calls Pay("a", "b", 6.0).
// The arguments have to follow the signature's String, String, F.
void SDKDJServ::PayCost(const char* s1, float amount, const char* s2) {
    engine::log("SDKDJServ PayCost");
    djJava().callVoidTraced("SDKDJServ PayCost", "Pay", "(Ljava/lang/String;Ljava/lang/String;F)V",
                            s1, s2, amount);
}

void SDKDJServ::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qev_downjoy_SDKDJ_setJNIEnv(JNIEnv* env, jobject wrapper) {
    djJava().setJNIEnv(env, wrapper);
}

// The code is passed on as Java gave it, and the texts go along whatever its value, so judging
// success is left to the script.
JNIEXPORT void JNICALL Java_com_quorvan_qev_downjoy_SDKDJ_LoginCallBack(JNIEnv* env, jobject,
                                                                        jint code, jstring s1,
                                                                        jstring s2, jstring s3) {
    StoreText t1(env, s1);
    StoreText t2(env, s2);
    StoreText t3(env, s3);
    const int number = code;
    StoreResults::deliverTo([] { return SDKDJServ::getInstance()->getScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeDJSDKLoginResponse(handler, number, t1.c_str(),
                                                                   t2.c_str(), t3.c_str());
                            });
}

JNIEXPORT void JNICALL Java_com_quorvan_qev_downjoy_SDKDJ_PayCallBack(JNIEnv* env, jobject,
                                                                      jint code, jstring s1) {
    StoreText text(env, s1);
    const int number = code;
    StoreResults::deliverTo([] { return SDKDJServ::getInstance()->getPayCheckScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeDJSDKPayResponse(handler, number, text.c_str());
                            });
}

}  // extern "C"
