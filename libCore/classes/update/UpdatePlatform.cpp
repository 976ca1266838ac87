#include "update/UpdatePlatform.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "qev/BuildSettings.h"
#include "script/CZScriptEngineProtocol.h"
#include "storage/FilePacker.h"
#include "storage/Md5.h"

namespace fs = std::filesystem;

namespace {

// The current script engine, when it is the game's: the engine knows only its
// own base, the core's call-backs live on the game's protocol beside it.
CZScriptEngineProtocol* gameScripts() {
    engine::ScriptEngine* scripts = engine::ScriptEngineManager::getInstance()->getScriptEngine();
    return scripts ? dynamic_cast<CZScriptEngineProtocol*>(scripts) : nullptr;
}

// What runs until the app installs its own: files through the standard library,
// the main archive as shipped with the app, no dialog (every box is answered
// with its first button), no browser, Wi-Fi always on, and script call-backs
// through the current script engine.
class HostUpdatePlatform : public UpdatePlatform {
public:
    bool readArchiveEntry(const std::string& name, std::string& bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!archive_) {
            archive_ =
                std::make_unique<FilePacker>(qev::settings::kMainArchiveKey,
                                             engine::FileUtils::getInstance()->getWritablePath());
            archive_->Load("rvqapzd.bat");
        }
        unsigned int size = 0;
        unsigned char* data = archive_->getfiledata(name, &size);
        if (!data) return false;
        bytes.assign(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool createDirectory(const std::string& path) override {
        std::error_code error;
        fs::create_directories(path, error);
        return fs::is_directory(path, error);
    }
    bool isDirectoryExists(const std::string& path) override {
        std::error_code error;
        return fs::is_directory(path, error);
    }
    bool removeDirectory(const std::string& path) override {
        std::error_code error;
        return fs::is_directory(path, error) && fs::remove_all(path, error) > 0 && !error;
    }
    bool deleteFile(const std::string& path) override {
        std::error_code error;
        return fs::remove_all(path, error) > 0 && !error;
    }
    void copyAssetsDir(const std::string& name, const std::string& directory) override {
        const std::string root = engine::FileUtils::getInstance()->getResourceRoot();
        std::error_code error;
        fs::copy(fs::path(root) / name, fs::path(directory) / name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    }
    void messageBox(const std::string& text, const std::string& title, int buttons, void* userData,
                    MessageBoxCallback callback) override {
        engine::log("message box [%s] %s", title.c_str(), text.c_str());
        if (callback) callback(buttons == mbbtnYesNo ? MsgResultYes : MsgResultOK, userData);
    }
    void openExplorer(const std::string& url) override { engine::log("open %s", url.c_str()); }
    bool isWIFIEnabled() override { return true; }
    unsigned int getNetState() override { return ConnWiFi; }
    void executeHttpNetWorkEvent(int handler, bool succeed, int code, const char* error,
                                 const char* body, int tag) override {
        if (CZScriptEngineProtocol* scripts = gameScripts()) {
            scripts->executeHttpNetWorkEvent(handler, succeed, code, error, body, tag);
        }
    }
    void executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                 int received) override {
        if (CZScriptEngineProtocol* scripts = gameScripts()) {
            scripts->executeHttpGetFileEvent(handler, event, code, total, received);
        }
    }
    void releaseScriptHandler(int handler) override {
        if (engine::ScriptEngine* scripts =
                engine::ScriptEngineManager::getInstance()->getScriptEngine()) {
            scripts->removeScriptHandler(handler);
        }
    }

private:
    std::mutex mutex_;
    std::unique_ptr<FilePacker> archive_;
};

// Read by the workers too.
std::atomic<UpdatePlatform*> installed{nullptr};

UpdatePlatform* host() {
    static HostUpdatePlatform platform;
    return &platform;
}

}  // namespace

UpdatePlatform* UpdatePlatform::get() {
    UpdatePlatform* platform = installed.load();
    return platform ? platform : host();
}

void UpdatePlatform::set(UpdatePlatform* platform) {
    installed = platform;
}

std::string UpdatePlatform::getFileMD5(const std::string& path) {
    engine::Data data = engine::FileUtils::getInstance()->getFileData(path, "rb");
    if (data.isNull()) return std::string();
    return md5Hex(data.bytes(), data.size());
}

bool UpdatePlatform::writeFileData(const std::string& path, const void* bytes, size_t length) {
    if (path.empty() || (!bytes && length)) return false;
    auto* files = engine::FileUtils::getInstance();
    const std::string full = files->isAbsolutePath(path) ? path : files->fullPathForFilename(path);
    std::FILE* file = std::fopen(full.empty() ? path.c_str() : full.c_str(), "wb");
    bool written = false;
    if (file) {
        written = length == 0 || std::fwrite(bytes, 1, length, file) == length;
        written = std::fclose(file) == 0 && written;
    }
    if (!written) engine::log("write file %s failed", path.c_str());
    return written;
}

std::string extractFilePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}
