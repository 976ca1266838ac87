// Stands in for the native file layer, and for the engine's scheduler, which the
// upgrade service names but the fuzzers never reach.
#include "ConfinedStorage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "storage/CZFileUtils.h"
#include "storage/Md5.h"
#include "storage/StoragePlatform.h"

namespace fs = std::filesystem;

namespace {

// Empty until confineFileChangesTo runs. check aborts while it is empty, so the folder must be set
// before the first change.
std::string confinedTo;

void check(const std::string& path) {
    // Works on the text of the paths alone, so the target need not exist yet and symbolic links
    // are not resolved. With the folder /t/doc, "/t/doc/../x" becomes "/t/x", whose relative form
    // "../x" starts with ".." and aborts. The folder itself gives "." and passes. A relative path
    // against an absolute folder gives an empty result, which aborts too.
    const fs::path inside = fs::path(path).lexically_normal().lexically_relative(
        fs::path(confinedTo).lexically_normal());
    if (confinedTo.empty() || inside.empty() || *inside.begin() == "..") {
        std::fprintf(stderr, "file change outside %s: %s\n", confinedTo.c_str(), path.c_str());
        std::abort();
    }
}

}  // namespace

void confineFileChangesTo(const std::string& folder) {
    confinedTo = folder;
}

namespace storage_platform {

engine::Data readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return engine::Data();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Data::copy(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool readFileHead(const std::string& path, size_t count, std::string& head, uint64_t& size) {
    const engine::Data data = readWholeFile(path);
    if (data.isNull()) return false;
    // The size is that of the whole file, while head gets at most count bytes: 10 bytes read with
    // a count of 4 give size 10 and a head of 4.
    size = data.size();
    head.assign(reinterpret_cast<const char*>(data.bytes()),
                data.size() < count ? data.size() : count);
    return true;
}

std::string temporaryPathBeside(const std::string& target) {
    return target + ".saving-fuzz";
}

bool createDirectory(const std::string& path) {
    check(path);
    std::error_code error;
    fs::create_directories(path, error);
    // create_directories returns false for a folder that already exists, so the result comes from
    // looking at the path afterwards.
    return fs::is_directory(path, error);
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool removeAll(const std::string& path) {
    check(path);
    std::error_code error;
    // A missing path removes nothing and gives false. On failure remove_all returns the largest
    // count, which is above zero, so the error has to be tested as well.
    return fs::remove_all(path, error) > 0 && !error;
}

bool writeFileData(const std::string& path, const void* data, size_t length) {
    check(path);
    // Null data is accepted with a length of zero, which leaves an empty file.
    if (!data && length) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = length == 0 || std::fwrite(data, 1, length, file) == length;
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(file) == 0 && written;
}

std::string fileMD5(const std::string& path, unsigned long* size) {
    engine::Data data = readWholeFile(path);
    if (data.isNull()) return std::string();
    if (size) *size = data.size();
    return md5Hex(data.bytes(), data.size());
}

std::vector<std::string> removeStaleTemporaries(const std::string&) {
    return {};
}

}  // namespace storage_platform

// "a/b.txt" gives "a", without the slash; a path with no slash comes back whole.
std::string CZFileUtils::extractFilePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

namespace engine {

Director* Director::getInstance() {
    std::abort();
}

void Scheduler::scheduleUpdate(void*, int, bool, Callback, TargetRecord*) {
    std::abort();
}

void Scheduler::unscheduleUpdate(void*, TargetRecord*) {
    std::abort();
}

}  // namespace engine
