#include "storage/StoragePlatform.h"

#include "engine/platform/FileUtils.h"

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

}  // namespace storage_platform
