/*
 * Turns the common store operations into Java calls by method name and signature, and carries
 * login and payment results back to the scripts. A payment takes two steps: sendPayInfo passes the
 * product fields one at a time, then doPay, which has no arguments, starts it. For results, a
 * bridge supplies its handler getter and response method, and the deliver functions do the rest.
 */
#include "stores/ProductStore.h"

#include "app/MutualJava.h"
#include "util/CZScriptEngineProtocol.h"
#include "stores/StoreJava.h"
#include "stores/StoreResults.h"

namespace {

const char* const kText = "(Ljava/lang/String;)V";

}  // namespace

namespace ProductStore {

void sendProduct(StoreJava& java, const ProductPayInfo& info) {
    java.callVoid("setUserID", kText, info.user_id.c_str());
    java.callVoid("setProductPrice", kText, info.product_price.c_str());
    java.callVoid("setUserName", kText, info.user_name.c_str());
    java.callVoid("setProductID", kText, info.product_id.c_str());
    java.callVoid("setProductName", kText, info.product_name.c_str());
}

void sendDescribed(StoreJava& java, const DescribedPayInfo& info) {
    sendProduct(java, info);
    java.callVoid("setPaydes", kText, info.pay_des.c_str());
}

// The strings are read here, while the callback's local references are still valid, and the lambda
// keeps its own copies. With JNI_FALSE they are not read at all.
void deliverLogin(JNIEnv* env, jboolean ok, jstring s1, jstring s2, jstring s3,
                  std::function<int()> handlerOf, LoginResponse respond) {
    const bool succeeded = ok == JNI_TRUE;
    StoreText t1 = succeeded ? StoreText(env, s1) : StoreText();
    StoreText t2 = succeeded ? StoreText(env, s2) : StoreText();
    StoreText t3 = succeeded ? StoreText(env, s3) : StoreText();
    StoreResults::deliverTo(
        std::move(handlerOf), [=](CZScriptEngineProtocol* scripts, int handler) {
            (scripts->*respond)(handler, succeeded, t1.c_str(), t2.c_str(), t3.c_str());
        });
}

// Unlike the login texts, the order id is passed on after a failure too, so its presence does not
// mean success.
void deliverPay(JNIEnv* env, jboolean ok, jstring orderId, std::function<int()> handlerOf,
                PayResponse respond) {
    const bool succeeded = ok == JNI_TRUE;
    StoreText order(env, orderId);
    StoreResults::deliverTo(std::move(handlerOf),
                            [=](CZScriptEngineProtocol* scripts, int handler) {
                                (scripts->*respond)(handler, succeeded, order.c_str());
                            });
}

}  // namespace ProductStore

void AccountStore::Login() {
    java_.callVoid("doLogin", "()V");
}

bool AccountStore::isLogin() {
    return java_.callBoolean("isLogin", "()Z");
}

// The name is kept as a bare pointer, so a subclass has to pass a text that outlives the bridge,
// such as a literal.
void AccountStore::Logout() {
    java_.callVoid(logoutMethod_, "()V");
}

void AccountStore::doPay() {
    java_.callVoid("doPay", "()V");
}

void AccountStore::accountManager() {
    java_.callVoid("accountManager", "()V");
}

void AccountStore::exitGame() {
    MutualJava::shareMutualJava()->ShowExitGameMessageBox();
}

void AccountStore::sendPayInfo(const DescribedPayInfo& info) {
    ProductStore::sendDescribed(java_, info);
}
