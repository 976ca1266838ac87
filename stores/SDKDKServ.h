// The Duoku store's bridge: login, payment and the account page through the
// Java wrapper com.quorvan.qevDK.DKBaseSDK, results to the scripts' handlers.
#pragma once

#include "stores/DKPayInfo.h"
#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKDKServ : public StoreBridge {
public:
    // Made on first use; never freed.
    static SDKDKServ* shareSDKDKServ();
    void Login();
    bool isLogin();
    void Logout();
    void setPayInfo(DKPayInfo info);
    void doPay();
    void accountManager();
    // The exit confirmation.
    void exitGame();

private:
    SDKDKServ() = default;
};

int getDKEnv(JNIEnv** env);
