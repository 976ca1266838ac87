// The core's host in the running app: everything goes to the Java side through
// the bridge (MutualJava). GameApplication and the desktop runner install it.
#pragma once

#include "util/CZHost.h"

class AppHost : public CZHost {
public:
    // Made on first use; never freed.
    static AppHost* sharedHost();
    // Installs the shared host as the core's.
    static void install();

    bool createDirectory(const char* path) override;
    bool isDirectoryExists(const char* path) override;
    bool removeDirectory(const char* path) override;
    bool copyFile(const char* source, const char* destination, bool overwrite) override;
    bool deleteFile(const char* path) override;
    bool copyAssetsDir(const char* source, const char* directory, std::string* reason) override;

    bool isWIFIEnabled() override;
    unsigned int getNetState() override;
    int64_t GetCurTimeFrom1970() override;
    int64_t GetUnixTimeFromStringTime(const char* text) override;

    // The box's fields are the bridge's; its answer comes through AlertViewBack.
    void MessageBox(const char* text, const char* title, int buttons,
                    const CGameUtility::MessageBoxParams& params) override;
    void openExplorer(const char* url) override;
    void enabledScreenLocked(bool enabled) override;

private:
    AppHost() = default;
};
