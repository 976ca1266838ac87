/*
 * Keeps the process-wide pointer to the host platform, with the app's bridge as fallback, and
 * gives the file operations that need no host a default body over FileUtils and stdio.
 */
#include "update/UpdatePlatform.h"

#include <atomic>
#include <cstdio>

#include "app/AppUpdatePlatform.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "storage/Md5.h"

namespace {

// Read by the workers too.
std::atomic<UpdatePlatform*> installed{nullptr};

}  // namespace

UpdatePlatform* UpdatePlatform::get() {
    UpdatePlatform* platform = installed.load();
    // The core is linked as one group with the host, so the real bridge is
    // always there to fall back on.
    return platform ? platform : AppUpdatePlatform::sharedPlatform();
}

void UpdatePlatform::set(UpdatePlatform* platform) {
    // The platform replaced is not deleted; whoever installed one keeps it alive while workers may
    // still hold the pointer from get().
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
    // An empty lookup result falls back to the path as given. "wb" empties an existing file first,
    // so a failed write does not leave the old content.
    std::FILE* file = std::fopen(full.empty() ? path.c_str() : full.c_str(), "wb");
    bool written = false;
    if (file) {
        written = length == 0 || std::fwrite(bytes, 1, length, file) == length;
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts because buffered bytes may reach a full disk only here.
        written = std::fclose(file) == 0 && written;
    }
    if (!written) engine::log("write file %s failed", path.c_str());
    return written;
}

std::string extractFilePath(const std::string& path) {
    // "a/b.txt" gives "a", "a/b/" gives "a/b", and "/b" gives an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}
