// What the Duoku, AppChina and Xiaomi bridges do alike: the same product
// setters on their wrappers and login and payment results of the same shape.
#pragma once

#include <jni.h>

#include <functional>

#include "stores/ProductPayInfo.h"
#include "stores/StoreBridge.h"

class CZScriptEngineProtocol;
class StoreJava;

namespace ProductStore {

using LoginResponse = int (CZScriptEngineProtocol::*)(int, bool, const char*, const char*,
                                                      const char*);
using PayResponse = int (CZScriptEngineProtocol::*)(int, bool, const char*);

// The product setters, in the order the wrappers expect them.
void sendProduct(StoreJava& java, const ProductPayInfo& info);
// sendProduct, then the description.
void sendDescribed(StoreJava& java, const DescribedPayInfo& info);

// The three texts reach the handler only on success; they are null otherwise.
void deliverLogin(JNIEnv* env, jboolean ok, jstring s1, jstring s2, jstring s3,
                  std::function<int()> handlerOf, LoginResponse respond);
void deliverPay(JNIEnv* env, jboolean ok, jstring orderId, std::function<int()> handlerOf,
                PayResponse respond);

}  // namespace ProductStore

// The Duoku and AppChina bridges, which differ only in their wrapper and the
// name of its logout method.
class AccountStore : public StoreBridge {
public:
    void Login();
    bool isLogin();
    void Logout();
    void doPay();
    void accountManager();
    // The exit confirmation.
    void exitGame();

protected:
    AccountStore(StoreJava& java, const char* logoutMethod)
        : java_(java), logoutMethod_(logoutMethod) {}
    void sendPayInfo(const DescribedPayInfo& info);

private:
    StoreJava& java_;
    const char* logoutMethod_;
};
