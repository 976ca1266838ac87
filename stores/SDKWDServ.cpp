/*
 * Forwards login, logout and payment to the wrapper com.quorvan.wdj.SDKWD and returns its results
 * to the scripts. Login results go to the script handler with a code and three texts, payment
 * results to the pay-check handler with a code and one text. The Java strings are converted inside
 * the callback, since their references end with it, and the lambdas carry the copies.
 */
#include "stores/SDKWDServ.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

// The slashed path and the Java_com_quorvan_wdj_SDKWD_ prefix of the exports name the same class
// and have to change together.
StoreJava& wdJava() {
    static StoreJava java("g_WDJNIObject is null", "com/quorvan/wdj/SDKWD");
    return java;
}

}  // namespace

int getWDEnv(JNIEnv** env) {
    return wdJava().getEnv(env);
}

SDKWDServ* SDKWDServ::getInstance() {
    static SDKWDServ* instance = new SDKWDServ();
    return instance;
}

bool SDKWDServ::init() {
    return true;
}

void SDKWDServ::login() {
    wdJava().callVoid("Login", "()V");
}

void SDKWDServ::loginout() {
    wdJava().callVoid("logout", "()V");
}

// Four Strings in the given order; as their types are alike, a swapped pair would still match the
// signature and go unnoticed.
void SDKWDServ::PayCost(const char* s1, const char* s2, const char* s3, const char* s4) {
    wdJava().callVoid("Pay",
                      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                      s1, s2, s3, s4);
}

void SDKWDServ::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_wdj_SDKWD_setJNIEnv(JNIEnv* env, jobject wrapper) {
    wdJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_wdj_SDKWD_LoginResultCallback(JNIEnv* env, jobject,
                                                                      jint code, jstring s1,
                                                                      jstring s2, jstring s3) {
    const char* const step = "Java_com_quorvan_qevwdj_SDKWD_LoginResultCallback";
    engine::log("%s", step);
    StoreText t1(env, s1);
    // The digit after %s is literal: this prints the label followed by 1. The last digit in the
    // log shows how far the callback came, so a log ending in 1 points to the reading of s2.
    engine::log("%s1", step);
    StoreText t2(env, s2);
    engine::log("%s2", step);
    StoreText t3(env, s3);
    engine::log("%s3", step);
    const int number = code;
    engine::log("%s4", step);
    StoreResults::deliverTo([] { return SDKWDServ::getInstance()->getScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeWDSDKLoginResponse(handler, number, t1.c_str(),
                                                                   t2.c_str(), t3.c_str());
                            });
    // Logged once deliverTo has returned; it does not prove that the script's handler has run.
    engine::log("%s5", step);
}

JNIEXPORT void JNICALL Java_com_quorvan_wdj_SDKWD_PayResultCallback(JNIEnv* env, jobject, jint code,
                                                                    jstring s1) {
    StoreText text(env, s1);
    const int number = code;
    StoreResults::deliverTo([] { return SDKWDServ::getInstance()->getPayCheckScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->executeWDSDKPayResponse(handler, number, text.c_str());
                            });
}

}  // extern "C"
