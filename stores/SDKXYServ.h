// The XY store's bridge: login and payment through the Java wrapper
// com.quorvan.qevxy.XYSDK, results to the scripts' handlers.
#pragma once

#include "stores/StoreBridge.h"
#include "stores/XYPayInfo.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKXYServ : public StoreBridge {
public:
    // Made (and init() run) on first use; never freed.
    static SDKXYServ* getInstance();
    bool init();
    void Login();
    void ClearLoginData();
    // The resource, package and session ids stay native.
    void setPayInfo(XYPayInfo info);
    void doPay();
    void exitGame();

private:
    SDKXYServ() = default;
};

int getXYEnv(JNIEnv** env);
