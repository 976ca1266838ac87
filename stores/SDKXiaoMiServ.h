// The Xiaomi store's bridge: login and payment through the Java wrapper
// com.quorvan.qev.mi.XiaoMiBaseSDK, results to the scripts' handlers.
#pragma once

#include "stores/StoreBridge.h"
#include "stores/XiaoMiPayInfo.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKXiaoMiServ : public StoreBridge {
public:
    // Made on first use; never freed.
    static SDKXiaoMiServ* shareSDKXiaoMiServ();
    void Login();
    bool isLogin();
    void setPayInfo(XiaoMiPayInfo info);
    void doPay();
    // The store shows no exit confirmation.
    void exitGame();

private:
    SDKXiaoMiServ() = default;
};

int getMiEnv(JNIEnv** env);
