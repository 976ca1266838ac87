#include "storage/StoragePlatform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace storage_platform {

engine::Data readWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    engine::Data data;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            data = engine::Data::allocate(static_cast<std::size_t>(size));
            if (std::fread(data.bytes(), 1, data.size(), file) != data.size()) data = {};
        }
    }
    std::fclose(file);
    return data;
}

bool createDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

}  // namespace storage_platform
