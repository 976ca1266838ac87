// What the core asks of the app's side around it: the file and directory
// operations the game's scripts reach, the device's network and clock, message
// boxes, the browser and the screen lock. The app installs its host at launch;
// until then every call logs that no host is installed and answers false, 0 or
// nothing, so a core without an app stays usable.
//
// The file operations and the device queries may be called from any thread;
// message boxes belong to the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "util/CGameUtility.h"

class CZHost {
public:
    enum NetState { NoNetWork = 0, ConnWiFi = 1, Conn3G = 2 };

    virtual ~CZHost() = default;

    // The installed host, never null. Not owned.
    static CZHost* get();
    // Null uninstalls.
    static void install(CZHost* host);

    virtual bool createDirectory(const char* path) = 0;
    virtual bool isDirectoryExists(const char* path) = 0;
    virtual bool removeDirectory(const char* path) = 0;
    virtual bool copyFile(const char* source, const char* destination, bool overwrite) = 0;
    // Also takes a directory, with everything in it.
    virtual bool deleteFile(const char* path) = 0;
    // Copies an asset (a folder or a file) of the app package into directory;
    // false, with the system's reason, when the copy is not whole.
    virtual bool copyAssetsDir(const char* source, const char* directory, std::string* reason) = 0;

    virtual bool isWIFIEnabled() = 0;
    virtual unsigned int getNetState() = 0;
    virtual int64_t GetCurTimeFrom1970() = 0;
    virtual int64_t GetUnixTimeFromStringTime(const char* text) = 0;

    // Shows a box of one of the four button kinds; the answer reaches params'
    // call-back and script handler later, on the main thread.
    virtual void MessageBox(const char* text, const char* title, int buttons,
                            const CGameUtility::MessageBoxParams& params) = 0;
    virtual void openExplorer(const char* url) = 0;
    virtual void enabledScreenLocked(bool enabled) = 0;
};
