// Stands in for the host's update platform and for the engine's scheduler,
// which the upgrade service names but the fuzzers never reach.
#include "FuzzUpdatePlatform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "storage/Md5.h"
#include "update/UpdatePlatform.h"

namespace fs = std::filesystem;

namespace {

// Shared by the platform object and the static writeFileData through check, which aborts while
// this is empty.
std::string confinedTo;

void check(const std::string& path) {
    const fs::path normal = fs::path(path).lexically_normal();
    // Unlike a comparison of the text alone, fs::relative resolves symbolic links in the parts
    // that exist, so a link inside the folder that leads out of it counts as outside.
    const fs::path inside = fs::relative(normal, fs::path(confinedTo).lexically_normal());
    if (confinedTo.empty() || inside.empty() || *inside.begin() == "..") {
        std::fprintf(stderr, "file operation outside %s: %s\n", confinedTo.c_str(), path.c_str());
        std::abort();
    }
}

// Creating and deleting act on real files after check has passed the path; asking whether a folder
// exists changes nothing and is not checked. The rest gives fixed answers or does nothing, so a
// message box never calls back and a request never gets a reply. Copying the assets aborts.
class ConfinedPlatform : public UpdatePlatform {
public:
    // Reports every entry as absent and leaves the output text untouched.
    bool readArchiveEntry(const std::string&, std::string&) override { return false; }
    bool createDirectory(const std::string& path) override {
        check(path);
        std::error_code error;
        fs::create_directories(path, error);
        return fs::is_directory(path, error);
    }
    bool isDirectoryExists(const std::string& path) override {
        std::error_code error;
        return fs::is_directory(path, error);
    }
    // Shares deleteFile because remove_all takes a single file as well as a whole tree.
    bool removeDirectory(const std::string& path) override { return deleteFile(path); }
    bool deleteFile(const std::string& path) override {
        check(path);
        std::error_code error;
        return fs::remove_all(path, error) > 0;
    }
    void copyAssetsDir(const std::string&, const std::string&) override { std::abort(); }
    void messageBox(const std::string&, const std::string&, int, void*,
                    MessageBoxCallback) override {}
    void openExplorer(const std::string&) override {}
    bool isWIFIEnabled() override { return true; }
    unsigned int getNetState() override { return ConnWiFi; }
    void executeHttpNetWorkEvent(int, bool, int, const char*, const char*, int) override {}
    void executeHttpGetFileEvent(int, const char*, int, int, int) override {}
    void releaseScriptHandler(int) override {}
};

// Lives for the whole run; get hands out its address, so callers must not delete it.
ConfinedPlatform platform;

}  // namespace

void confineFileOperationsTo(const std::string& folder) {
    confinedTo = folder;
}

UpdatePlatform* UpdatePlatform::get() {
    return &platform;
}

// Ignores its argument, so the confined platform stays in place whatever the caller installs.
void UpdatePlatform::set(UpdatePlatform*) {}

// Gives an empty text without opening the file, whatever it holds.
std::string UpdatePlatform::getFileMD5(const std::string&) {
    return std::string();
}

bool UpdatePlatform::writeFileData(const std::string& path, const void* bytes, size_t length) {
    check(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // A length of zero skips fwrite and leaves an empty file, so bytes is not read then.
    const bool written = length == 0 || std::fwrite(bytes, 1, length, file) == length;
    // Closing comes first so that a short write does not leak the file, and a failed flush also
    // gives false.
    return std::fclose(file) == 0 && written;
}

// "a/b/c.dat" gives "a/b"; a name without a slash is returned unchanged, not as an empty text.
std::string extractFilePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

namespace engine {

Director* Director::getInstance() {
    std::abort();
}

void Scheduler::scheduleUpdate(void*, int, bool, Callback) {
    std::abort();
}

void Scheduler::unscheduleUpdate(void*) {
    std::abort();
}

}  // namespace engine
