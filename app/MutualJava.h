// The native side of the bridge to the app's Java side: static calls on the
// class of the JavaTools object that called setJNIEnv, and the answers of
// message boxes.
//
// Every call may be made from any thread: a thread the VM does not know is
// attached for the one call and detached right after it. Without a VM or a
// method of that name and signature a call logs why and answers false, 0, 0.0
// or empty text. Message boxes and their answers belong to the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "util/CGameUtility.h"

// As jni.h declares them, so that callers of the bridge need no JNI headers.
class _jobject;
typedef _jobject* jobject;
struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

class MutualJava {
public:
    // Made on first use; never freed.
    static MutualJava* shareMutualJava();
    virtual ~MutualJava();
    bool init();

    // The calling thread's environment in env (null when there is no VM or
    // attaching failed). 1 when this call attached the thread, which the caller
    // must detach; else 0.
    static int getJNIEnv(JNIEnv** env);
    // What the setJNIEnv export does: keeps the VM and a global reference to tools.
    static void setJavaTools(JNIEnv* env, jobject tools);

    void setMessageBoxParams(int buttons, void* userData, CGameUtility::MessageBoxCallback callback,
                             int tag, int handler);
    void setMessageBoxParams(int buttons, const CGameUtility::MessageBoxParams& params);
    // button 1 is the first (affirmative) one, 2 the second. Native call-back
    // first, then the script handler. Main thread.
    void onAlertViewBack(int button);

    int test();
    std::string getDeviceID();
    void MessageBox_BtnOK(const char* title, const char* text);
    void MessageBox_BtnOKCancel(const char* title, const char* text);
    void MessageBox_BtnRetryCanel(const char* title, const char* text);
    void MessageBox_BtnYESNO(const char* title, const char* text);
    void openExplorer(const char* url);
    void enabledScreenLocked(bool enabled);
    void writeFileData(const char* first, const char* second);
    // The Java side answers null once the copy is whole, else the reason; a call
    // that cannot be made counts as a failed copy.
    bool copyAssetsDir(const char* source, const char* destination, std::string* reason);
    bool createDirectory(const char* path);
    bool isDirectoryExists(const char* path);
    bool removeDirectory(const char* path);
    bool copyFile(const char* source, const char* destination, bool overwrite);
    bool deleteFile(const char* path);
    float getBatteryLeve();
    bool isWIFIEnabled();
    bool is3GEnabled();
    // The text is not passed on.
    unsigned int getNetState(const char* text);
    float getThisProcessMemeryInfo();
    int64_t getAvailableInternalMemorySize();
    int64_t getTotalInternalMemorySize();
    std::string getClientVersion();
    int64_t GetCurTimeFrom1970();
    int64_t GetUnixTimeFromStringTime(const char* text);
    std::string getChannelID();
    void CapAppTrackPoint();
    void exitGame();

    // The exit flow's two flags.
    void setIsUpgrageScene(bool value) { isUpgradeScene = value; }
    bool getIsUpgrageScene() const { return isUpgradeScene; }
    void setexitController(bool value) { exitController = value; }
    bool getexitController() const { return exitController; }
    // The exit confirmation; its answer goes to onExitCallBack. Main thread.
    void ShowExitGameMessageBox();
    // Reopens the exit gate; a Yes ends the app through the Java side.
    void onExitCallBack(CGameUtility::MessageResult result, void* userData);

private:
    MutualJava() = default;

    int boxButtons = 0;
    void* boxUserData = nullptr;
    CGameUtility::MessageBoxCallback boxCallback = nullptr;
    int boxTag = 0;
    int boxHandler = 0;
    bool isUpgradeScene = true;
    bool exitController = true;
};

// Forwards the exit confirmation's answer to MutualJava::onExitCallBack.
class MessageBoxSite {
public:
    static void OnExitCallBack(CGameUtility::MessageResult result, void* userData);
};
