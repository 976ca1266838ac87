#include "storage/StoragePlatform.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "storage/Md5.h"

namespace storage_platform {

engine::Data readWholeFile(const std::string& path) {
    return engine::FileUtils::getInstance()->getFileData(path, "rb");
}

bool createDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool removeAll(const std::string& path) {
    std::error_code error;
    const auto removed = std::filesystem::remove_all(path, error);
    return !error && removed > 0;
}

bool writeFileData(const std::string& path, const void* data, size_t length) {
    bool written = false;
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(path);
    if (data || length == 0) {
        if (std::FILE* file = std::fopen(full.c_str(), "wb")) {
            engine::log("-------fp exsit");
            written = length == 0 || std::fwrite(data, 1, length, file) == length;
            written = std::fclose(file) == 0 && written;
        }
    }
    if (!written) engine::log("write file %s failed", path.c_str());
    return written;
}

std::string fileMD5(const std::string& path, unsigned long* size) {
    engine::Data data = readWholeFile(path);
    if (data.isNull()) return std::string();
    if (size) *size = data.size();
    return md5Hex(data.bytes(), data.size());
}

namespace {

// The PID of "PID-N" when the rest of a name is exactly that, else 0.
pid_t saverOf(const std::string& rest) {
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
    }
    if (dash > 9) return 0;
    return static_cast<pid_t>(std::atol(rest.substr(0, dash).c_str()));
}

bool processIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::vector<std::string> removeStaleTemporaries(const std::string& target) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    std::error_code error;
    const fs::path path(target);
    const std::string prefix = path.filename().string() + ".saving-";
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const pid_t pid = saverOf(name.substr(prefix.size()));
        if (pid <= 0 || pid == ::getpid() || !processIsGone(pid)) continue;
        std::error_code removal;
        if (fs::remove(it->path(), removal)) removed.push_back(it->path().string());
    }
    return removed;
}

}  // namespace storage_platform
