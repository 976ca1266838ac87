#include "storage/StoragePlatform.h"

#include <cstdio>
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

}  // namespace storage_platform
