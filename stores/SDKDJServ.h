// The Downjoy store's bridge: login and payment through the Java wrapper
// com.quorvan.qev.downjoy.SDKDJ, results to the scripts' handlers.
#pragma once

#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKDJServ : public StoreBridge {
public:
    // Made on first use; never freed.
    static SDKDJServ* getInstance();
    bool init();
    void login();
    void logout();
    // Java takes the amount last: Pay(s1, s2, amount).
    void PayCost(const char* s1, float amount, const char* s2);
    // The exit confirmation.
    void exitGame();

private:
    SDKDJServ() = default;
};

int getDJEnv(JNIEnv** env);
