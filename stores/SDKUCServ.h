// The UC store's bridge: login, payment and the floating menu through the Java
// wrapper com.quorvan.qevuc.uc.SDKUC, results to the scripts' handlers; a
// logout runs the game's UC logout script.
#pragma once

#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDKUCServ : public StoreBridge {
public:
    // Made on first use; never freed.
    static SDKUCServ* getInstance();
    bool init();
    void Login();
    void logout();
    void CreateFloatMenu(float x, float y, bool visible);
    void PayCost(float amount, const char* s1, const char* s2);
    // The exit confirmation.
    void exitGame();
    // The logout script 0.05 s later on the running scene: never inside the
    // Java callback that reported the logout. Main thread.
    void LogoutCallBack();
    static void DelayLogoutCallBack();

private:
    SDKUCServ() = default;
};

int getUCEnv(JNIEnv** env);
