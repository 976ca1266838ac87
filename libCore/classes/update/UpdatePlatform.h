// What the self-update needs from the host around it: the main archive, the
// Java side's file and directory operations, message boxes, the browser, the
// network state and the script call-backs. One seam: the app's Java bridge by
// default, replaceable where a test must show what the Java side cannot.
//
// The file operations are called from the upgrade and download workers as well
// as the main thread; everything else is main thread only.
#pragma once

#include <string>

class UpdatePlatform {
public:
    enum MessageBoxButtons { mbbtnOK = 0, mbbtnOKCanel = 1, mbbtnYesNo = 2, mbbtnRetryCanel = 3 };
    enum MessageResult {
        MsgResultOK = 0,
        MsgResultCancel = 1,
        MsgResultRetry = 2,
        MsgResultYes = 3,
        MsgResultNo = 4
    };
    enum NetState { NoNetWork = 0, ConnWiFi = 1, Conn3G = 2 };
    using MessageBoxCallback = void (*)(int result, void* userData);

    virtual ~UpdatePlatform() = default;

    // The installed platform; the app's Java bridge until set() replaces it.
    // Not owned.
    static UpdatePlatform* get();
    // Null restores the Java bridge.
    static void set(UpdatePlatform* platform);

    // An entry of the main archive; false when absent.
    virtual bool readArchiveEntry(const std::string& name, std::string& bytes) = 0;
    // 32 lowercase hexadecimal digits; empty when unreadable.
    virtual std::string getFileMD5(const std::string& path);
    virtual bool writeFileData(const std::string& path, const void* bytes, size_t length);
    virtual bool createDirectory(const std::string& path) = 0;
    virtual bool isDirectoryExists(const std::string& path) = 0;
    virtual bool removeDirectory(const std::string& path) = 0;
    // Also takes a directory, with everything in it.
    virtual bool deleteFile(const std::string& path) = 0;
    // Copies an asset (a folder or a file) of the app package into directory.
    virtual void copyAssetsDir(const std::string& name, const std::string& directory) = 0;

    // The answer reaches callback later, on the main thread.
    virtual void messageBox(const std::string& text, const std::string& title, int buttons,
                            void* userData, MessageBoxCallback callback) = 0;
    virtual void openExplorer(const std::string& url) = 0;
    virtual bool isWIFIEnabled() = 0;
    virtual unsigned int getNetState() = 0;

    virtual void executeHttpNetWorkEvent(int handler, bool succeed, int code, const char* error,
                                         const char* body, int tag) = 0;
    virtual void executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                         int received) = 0;
    virtual void releaseScriptHandler(int handler) = 0;
};

// The text before the last "/"; a path without one whole.
std::string extractFilePath(const std::string& path);
