// A stand-in for the app's side around the self-update, for a test process that
// runs without a JVM (the update screen's): assets copied from a folder on the
// local disk, message boxes recorded and answered with their first button one
// frame later, Wi-Fi always on, no browser. The self-update's own tests run
// against the real Java side instead (DesktopJavaSide.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "util/CZHost.h"

namespace update_testing {

struct MessageBoxCall {
    std::string text;
    std::string title;
    int buttons;
};

class TestHost : public CZHost {
public:
    TestHost() { CZHost::install(this); }
    ~TestHost() override {
        engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
        CZHost::install(nullptr);
    }

    std::vector<MessageBoxCall> boxes;

    // Where copyAssetsDir copies from.
    std::string assetsRoot;

    bool createDirectory(const char* path) override {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        return std::filesystem::is_directory(path, error);
    }
    bool isDirectoryExists(const char* path) override {
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    }
    bool removeDirectory(const char* path) override { return deleteFile(path); }
    bool copyFile(const char* source, const char* destination, bool overwrite) override {
        std::error_code error;
        return std::filesystem::copy_file(source, destination,
                                          overwrite
                                              ? std::filesystem::copy_options::overwrite_existing
                                              : std::filesystem::copy_options::none,
                                          error);
    }
    bool deleteFile(const char* path) override {
        std::error_code error;
        return std::filesystem::remove_all(path, error) > 0 && !error;
    }
    bool copyAssetsDir(const char* name, const char* directory, std::string* reason) override {
        std::error_code error;
        std::filesystem::copy(std::filesystem::path(assetsRoot) / name,
                              std::filesystem::path(directory) / name,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        if (error && reason) *reason = error.message();
        return !error;
    }
    bool isWIFIEnabled() override { return true; }
    unsigned int getNetState() override { return ConnWiFi; }
    int64_t GetCurTimeFrom1970() override { return 0; }
    int64_t GetUnixTimeFromStringTime(const char*) override { return 0; }
    void MessageBox(const char* text, const char* title, int buttons,
                    const CGameUtility::MessageBoxParams& params) override {
        boxes.push_back({text ? text : "", title ? title : "", buttons});
        const CGameUtility::MessageResult answer = buttons == CGameUtility::mbbtnYesNo
                                                       ? CGameUtility::MsgResultYes
                                                       : CGameUtility::MsgResultOK;
        // The Java side answers later, on the loop thread.
        engine::Director::getInstance()->getScheduler()->schedule(
            [this, answer, params](float) {
                engine::Director::getInstance()->getScheduler()->unschedule("answer", this);
                if (params.callback) params.callback(answer, params.userData);
            },
            this, 0, false, "answer");
    }
    void openExplorer(const char*) override {}
    void enabledScreenLocked(bool) override {}
};

}  // namespace update_testing
