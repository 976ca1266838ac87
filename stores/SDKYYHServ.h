// The AppChina store's bridge: login, payment and the account page through the
// Java wrapper com.quorvan.qevYYH.YYHBaseSDK, results to the scripts' handlers.
#pragma once

#include "stores/YYHPayInfo.h"
#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKYYHServ : public StoreBridge {
public:
    // Made on first use; never freed.
    static SDKYYHServ* shareSDKYYHServ();
    void Login();
    bool isLogin();
    void Logout();
    void setPayInfo(YYHPayInfo info);
    void doPay();
    void accountManager();
    // The exit confirmation.
    void exitGame();

private:
    SDKYYHServ() = default;
};

int getYYHEnv(JNIEnv** env);
