#include "storage/StoragePlatform.h"

#include "engine/platform/FileUtils.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace storage_platform {

engine::Data readWholeFile(const std::string& path) {
    return engine::FileUtils::getInstance()->getFileData(path, "rb");
}

bool createDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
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
