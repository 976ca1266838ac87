// The self-update's view of the device in the running app: the main archive
// through the file access layer, directories, assets, message boxes, the
// browser and the network through the Java side, script call-backs through the
// current script engine. Start-up installs it.
#pragma once

#include "update/UpdatePlatform.h"

class AppUpdatePlatform : public UpdatePlatform {
public:
    // Made on first use; never freed.
    static AppUpdatePlatform* sharedPlatform();

    bool readArchiveEntry(const std::string& name, std::string& bytes) override;
    bool createDirectory(const std::string& path) override;
    bool isDirectoryExists(const std::string& path) override;
    bool removeDirectory(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    void copyAssetsDir(const std::string& name, const std::string& directory) override;
    // The answer arrives through the Java bridge's message-box call-back.
    void messageBox(const std::string& text, const std::string& title, int buttons, void* userData,
                    MessageBoxCallback callback) override;
    void openExplorer(const std::string& url) override;
    bool isWIFIEnabled() override;
    unsigned int getNetState() override;
    void executeHttpNetWorkEvent(int handler, bool succeed, int code, const char* error,
                                 const char* body, int tag) override;
    void executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                 int received) override;
    void releaseScriptHandler(int handler) override;

private:
    AppUpdatePlatform() = default;
};
