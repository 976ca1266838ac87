// The Qihoo 360 store's bridge: login, payment and the SDK's quit dialog
// through the Java wrapper com.quorvan.qev.QihooBaseSDK, results to the
// scripts' handlers. Scripts may make objects of their own; the Java side's
// results always go to the accessor's one.
#pragma once

#include <string>

#include "stores/PayInfo.h"
#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDK360Serv : public StoreBridge {
public:
    // Made (and init() run) on first use; never freed.
    static SDK360Serv* shareSDK360Serv();
    SDK360Serv() = default;
    ~SDK360Serv() override;

    bool init();
    void Login();
    bool isLogin();
    void switchAccount();
    void setPayInfo(PayInfo info);
    // Always empty: the result comes through the pay callback.
    std::string payCost(bool b1, bool b2, bool b3);
    void AntiAddictionQuery(const char* s1, const char* accessToken);
    void RealNameRegister(bool b1, bool b2, const char* s1);
    // The quit dialog, 0.05 s later on the running scene.
    void exitGame();
    static void DelayExitGame();
    bool isInited() const { return m_inited; }

    void setFinishScriptHandler(int handler);
    void unsetFinishScriptHandler() { setFinishScriptHandler(0); }
    int getFinishScripHandler() const { return m_finishScriptHandler; }

private:
    int m_finishScriptHandler = 0;
    bool m_inited = false;
};

int getEnv(JNIEnv** env);
