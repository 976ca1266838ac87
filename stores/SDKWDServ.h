// The Wandoujia store's bridge: login and payment through the Java wrapper
// com.quorvan.wdj.SDKWD, results to the scripts' handlers.
#pragma once

#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKWDServ : public StoreBridge {
public:
    // Made on first use; never freed.
    static SDKWDServ* getInstance();
    bool init();
    void login();
    void loginout();
    void PayCost(const char* s1, const char* s2, const char* s3, const char* s4);
    // The exit confirmation.
    void exitGame();

private:
    SDKWDServ() = default;
};

int getWDEnv(JNIEnv** env);
