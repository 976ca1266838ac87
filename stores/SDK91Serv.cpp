/*
 * Passes requests to the 91 wrapper in Java and turns its callbacks into script calls. The init,
 * login, session, leave and pause callbacks go through deliverEvent, which tells them apart by an
 * event name on the one script handler. Payment results carry a number instead and use the
 * pay-check handler.
 */
#include "stores/SDK91Serv.h"

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

StoreJava& ndJava() {
    static StoreJava java("g_91JNIObject is null", "com/quorvan/qev91/SDK91");
    return java;
}

int scriptHandler() {
    return SDK91Serv::getInstance()->getScriptHandler();
}

// The 91 events carry a name, a flag always true and up to three texts.
void deliverEvent(const char* event, StoreText t1 = {}, StoreText t2 = {}, StoreText t3 = {}) {
    // The event name is captured as a bare pointer, not copied, so callers must pass literals or
    // texts that outlive the delivery. Texts left out arrive as null: InitCallBack gives (handler,
    // "init", true, null, null, null).
    StoreResults::deliverTo(scriptHandler, [=](CZScriptEngineProtocol* scripts, int handler) {
        scripts->execute91SDKResponse(handler, event, true, t1.c_str(), t2.c_str(), t3.c_str());
    });
}

}  // namespace

// Named apart from the 360 bridge's getEnv because both are global functions with the same
// parameters; one shared name would clash at link time.
int get91Env(JNIEnv** env) {
    return ndJava().getEnv(env);
}

SDK91Serv* SDK91Serv::getInstance() {
    static SDK91Serv* instance = new SDK91Serv();
    return instance;
}

// True says that the requests were made, not that the SDK is ready: that is reported separately,
// as the "init" event.
bool SDK91Serv::init() {
    ndJava().callVoid("init91SDK", "()V");
    ndJava().callVoid("getSessionInvalidListener", "()V");
    ndJava().callVoid("getLeavePlatformListener", "()V");
    return true;
}

void SDK91Serv::login() {
    ndJava().callVoid("doLogin", "()V");
}

bool SDK91Serv::isLogin() {
    return ndJava().callBoolean("isLogin", "()Z");
}

void SDK91Serv::logout() {
    ndJava().callVoid("logout", "()V");
}

void SDK91Serv::switchAccount() {
    logout();
    login();
}

// The text returned here is not the payment's result code, which comes through UniPayCallBack. The
// signature lists three Strings and a float (F) in argument order, so both have to change
// together.
std::string SDK91Serv::payCost(const char* s1, const char* s2, const char* s3, float f) {
    // The call logs the returned text.
    return ndJava().callString(
        "PayCost", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;F)Ljava/lang/String;",
        s1, s2, s3, f);
}

void SDK91Serv::setNdToolbarStyle(ToolBarStyle style) {
    engine::log("setNdToolbarStyle %d", static_cast<int>(style));
    // Java gets the bare number, so ToolBarAtTopRight arrives as 2; renumbering the enum would
    // change what Java is asked for.
    ndJava().callVoid("setNdToolbarStyle", "(I)V", static_cast<int>(style));
}

void SDK91Serv::showAcountManage() {}

void SDK91Serv::pause() {
    engine::log("--------SDK91Serv pause--------");
    ndJava().callVoid("NdPause", "()V");
}

void SDK91Serv::OpenForum() {
    ndJava().callVoid("enterPlatformForum", "()V");
}

void SDK91Serv::OpenWebsite() {
    ndJava().callVoid("showWebsite", "()V");
}

void SDK91Serv::exitGame() {
    MutualJava::shareMutualJava()->setexitController(true);
    ndJava().callVoid("NdExit", "()V");
}

extern "C" {

JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_setJNIEnv(JNIEnv* env, jobject wrapper) {
    ndJava().setJNIEnv(env, wrapper);
}

JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_InitCallBack(JNIEnv*, jobject) {
    deliverEvent("init");
}

JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_LoginCallBack(JNIEnv* env, jobject, jstring s1,
                                                                  jstring s2, jstring s3) {
    deliverEvent("login", StoreText(env, s1), StoreText(env, s2), StoreText(env, s3));
}

JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_SessionInvalidCallBack(JNIEnv*, jobject) {
    deliverEvent("sessionInvalid");
}

// The event's own flag is fixed at true, so the logout state travels in the name: JNI_TRUE gives
// "leavelogout", JNI_FALSE "leavel".
JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_LeavePlatformCallBack(JNIEnv*, jobject,
                                                                          jboolean loggedOut) {
    deliverEvent(loggedOut == JNI_TRUE ? "leavelogout" : "leavel");
}

JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_PauseCallBack(JNIEnv*, jobject) {
    deliverEvent("pauseexit");
}

JNIEXPORT void JNICALL Java_com_quorvan_qev91_SDK91_UniPayCallBack(JNIEnv* env, jobject, jint code,
                                                                   jstring s1, jstring s2) {
    StoreText t1(env, s1);
    StoreText t2(env, s2);
    const int number = code;
    StoreResults::deliverTo([] { return SDK91Serv::getInstance()->getPayCheckScriptHandler(); },
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                scripts->execute91PayCostResponse(handler, number, t1.c_str(),
                                                                  t2.c_str());
                            });
}

}  // extern "C"
