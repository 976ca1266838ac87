// A stand-in for the device around the self-update, for a test process that
// runs without a JVM (the update screen's): files and directories on the local
// disk (as the desktop Java side does them), the main archive read from a real
// archive file, message boxes recorded and answered with their first button one
// frame later, Wi-Fi always on, no browser and no script side. The self-update's
// own tests run against the real Java side instead (DesktopJavaSide.h).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "update/UpdatePlatform.h"

namespace update_testing {

struct MessageBoxCall {
    std::string text;
    std::string title;
    int buttons;
};

class TestUpdatePlatform : public UpdatePlatform {
public:
    TestUpdatePlatform() { UpdatePlatform::set(this); }
    ~TestUpdatePlatform() override {
        engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
        UpdatePlatform::set(nullptr);
    }

    // The main archive; none until set.
    void useArchiveFile(const std::string& path) {
        archive_ = std::make_unique<FilePacker>(qev::settings::kMainArchiveKey, std::string());
        archive_->Load(path);
    }

    std::vector<MessageBoxCall> boxes;

    // Where copyAssetsDir copies from.
    std::string assetsRoot;

    bool readArchiveEntry(const std::string& name, std::string& bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        unsigned int size = 0;
        unsigned char* data = archive_ ? archive_->getfiledata(name, &size) : nullptr;
        if (!data) return false;
        bytes.assign(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool createDirectory(const std::string& path) override {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        return std::filesystem::is_directory(path, error);
    }
    bool isDirectoryExists(const std::string& path) override {
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    }
    bool removeDirectory(const std::string& path) override {
        std::error_code error;
        return std::filesystem::is_directory(path, error) &&
               std::filesystem::remove_all(path, error) > 0;
    }
    bool deleteFile(const std::string& path) override {
        std::error_code error;
        return std::filesystem::remove_all(path, error) > 0 && !error;
    }
    void copyAssetsDir(const std::string& name, const std::string& directory) override {
        std::error_code error;
        std::filesystem::copy(std::filesystem::path(assetsRoot) / name,
                              std::filesystem::path(directory) / name,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
    }
    void messageBox(const std::string& text, const std::string& title, int buttons, void* userData,
                    MessageBoxCallback callback) override {
        boxes.push_back({text, title, buttons});
        const int answer = buttons == mbbtnYesNo ? MsgResultYes : MsgResultOK;
        // The Java side answers later, on the loop thread.
        engine::Director::getInstance()->getScheduler()->schedule(
            [this, answer, userData, callback](float) {
                engine::Director::getInstance()->getScheduler()->unschedule("answer", this);
                if (callback) callback(answer, userData);
            },
            this, 0, false, "answer");
    }
    void openExplorer(const std::string&) override {}
    bool isWIFIEnabled() override { return true; }
    unsigned int getNetState() override { return ConnWiFi; }
    void executeHttpNetWorkEvent(int, bool, int, const char*, const char*, int) override {}
    void executeHttpGetFileEvent(int, const char*, int, int, int) override {}
    void releaseScriptHandler(int) override {}

private:
    std::mutex mutex_;
    std::unique_ptr<FilePacker> archive_;
};

}  // namespace update_testing
