// The 91 store's bridge: login, payment, the toolbar and the platform's pages
// through the Java wrapper com.quorvan.qev91.SDK91, events to the scripts'
// handlers.
#pragma once

#include <string>

#include "stores/StoreBridge.h"

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class SDK91Serv : public StoreBridge {
public:
    enum ToolBarStyle {
        ToolBarHide = 0,
        ToolBarAtTopLeft = 1,
        ToolBarAtTopRight = 2,
        ToolBarAtMiddleLeft = 3,
        ToolBarAtMiddleRight = 4,
        ToolBarAtBottomLeft = 5,
        ToolBarAtBottomRight = 6,
    };
    // The codes of the pay callback.
    enum PayResult {
        PaySuccess = 0,
        PayCancel = 1,
        PayServerError = 2,
        PayNetworkError = 3,
        PayAsyncEnter = 4,
        PayUnknownError = 5,
    };

    // Made on first use; never freed.
    static SDK91Serv* getInstance();
    // Starts the SDK and asks for its session and leave-platform events.
    bool init();
    bool isInited() const { return m_inited; }
    void login();
    bool isLogin();
    void logout();
    void switchAccount();
    // What the Java side answers; empty when the call failed.
    std::string payCost(const char* s1, const char* s2, const char* s3, float f);
    void setNdToolbarStyle(ToolBarStyle style);
    void showAcountManage();
    void pause();
    void OpenForum();
    void OpenWebsite();
    // Opens the exit gate, then leaves through the SDK.
    void exitGame();

private:
    SDK91Serv() = default;
    bool m_inited = false;
};

int get91Env(JNIEnv** env);
