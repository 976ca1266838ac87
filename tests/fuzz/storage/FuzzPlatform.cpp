// The fuzzers feed their input straight to the archive reader instead of a file.
#include "FuzzPlatform.h"

#include "storage/StoragePlatform.h"

namespace {
const uint8_t* g_bytes = nullptr;
size_t g_size = 0;
}  // namespace

void setFuzzInput(const uint8_t* bytes, size_t size) {
    g_bytes = bytes;
    g_size = size;
}

namespace storage_platform {

engine::Data readWholeFile(const std::string&) {
    return engine::Data::copy(g_bytes, g_size);
}

bool readFileHead(const std::string&, size_t count, std::string& head, uint64_t& size) {
    head.assign(reinterpret_cast<const char*>(g_bytes), g_size < count ? g_size : count);
    size = g_size;
    return true;
}

std::string temporaryPathBeside(const std::string& target) {
    return target + ".saving-fuzz";
}

bool createDirectory(const std::string&) {
    return true;
}

// No file lies beside the input.
std::vector<std::string> removeStaleTemporaries(const std::string&) {
    return {};
}

}  // namespace storage_platform
