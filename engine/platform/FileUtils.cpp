/*
 * Resolves file names to regular files and reads them whole. Lookups, existence checks and reads
 * all meet in findFile, which copies the directory list under the mutex, probes the disk without
 * it, and caches its answer only if the cache generation has not moved meanwhile. Changes of the
 * root or the search paths empty that cache under the same mutex. Directories are held with their
 * closing slash, so joining one to a name is plain concatenation. The property-list readers pass
 * the bytes that getFileData returns on to PlistReader.
 */
#include "engine/platform/FileUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/platform/PlistReader.h"

namespace engine {
namespace {

// An empty path stays empty instead of turning into "/": an empty root joined with "a.png" must
// give the relative "a.png", not "/a.png".
std::string asDirectory(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

// stat follows symbolic links, so a link to a regular file counts; a directory, a device or a
// failed stat does not.
bool isRegularFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whole strings are compared, so "r+", which would also open the file for writing, is refused
// along with "w".
bool isReadMode(const char* mode) {
    if (!mode) return false;
    for (const char* allowed : {"r", "rb", "rt"}) {
        if (std::strcmp(mode, allowed) == 0) return true;
    }
    return false;
}

std::string defaultWritablePath() {
    const char* fromHost = std::getenv("QEV_WRITABLE_PATH");
    // A variable that is set but empty counts as unset.
    if (fromHost && *fromHost) return asDirectory(fromHost);
    // The error_code overload reports failure here instead of throwing.
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    return asDirectory((temporary / "qev-writable").string());
}

void makeDirectory(const std::string& directory) {
    std::error_code error;
    // A directory that already exists is no error. A failure is only logged, so setWritablePath
    // stores the path even then.
    std::filesystem::create_directories(directory, error);
    if (error)
        logError("writable path %s could not be created: %s", directory.c_str(),
                 error.message().c_str());
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    // The local static is initialised once even when threads race here, and as the object is never
    // deleted, threads still running at exit can go on using it.
    static FileUtils* const instance = new FileUtils();
    return instance;
}

FileUtils::FileUtils() : writablePath_(defaultWritablePath()) {}

void FileUtils::setResourceRoot(const std::string& directory) {
    std::lock_guard<std::mutex> lock(mutex_);
    resourceRoot_ = asDirectory(directory);
    invalidateCacheLocked();
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resourceRoot_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    // An empty entry stays empty, and findFile then takes it as the resource root itself, searched
    // at that position.
    for (const std::string& path : paths) searchPaths_.push_back(asDirectory(path));
    invalidateCacheLocked();
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.push_back(asDirectory(path));
    // A name found in the root may now be shadowed by the new entry.
    invalidateCacheLocked();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(mutex_);
    invalidateCacheLocked();
}

// The caller must hold mutex_. It is not recursive, so locking it again here would deadlock.
void FileUtils::invalidateCacheLocked() {
    fullPathCache_.clear();
    ++cacheGeneration_;
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& directory) {
    std::string path = asDirectory(directory);
    // Done before the lock is taken, so that a slow disk does not hold up lookups. An empty path
    // creates nothing and is stored as it is.
    if (!path.empty()) makeDirectory(path);
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = path;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    // Returned without touching the disk, whereas findFile would give an empty string for an
    // absolute name that does not exist.
    if (isAbsolutePath(filename)) return filename;
    std::string found = findFile(filename);
    return found.empty() ? filename : found;
}

std::string FileUtils::findFile(const std::string& filename) const {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : std::string();

    std::vector<std::string> directories;
    std::uint64_t generation = 0;
    // Must run with mutex_ held, so that the directories and the generation belong to the same
    // state. With root "assets/" and search path "hd/" it lists "assets/hd/", then "assets/". It
    // appends, but runs at most once per lookup: either on a cache miss or after a stale hit.
    auto takeDirectories = [&] {
        generation = cacheGeneration_;
        for (const std::string& path : searchPaths_) {
            directories.push_back(isAbsolutePath(path) ? path : resourceRoot_ + path);
        }
        directories.push_back(resourceRoot_);
    };

    // Empty means a cache miss; a cached path cannot be empty, since it ends in the non-empty file
    // name.
    std::string cachedPath;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto cached = fullPathCache_.find(filename);
        if (cached == fullPathCache_.end()) {
            takeDirectories();
        } else {
            cachedPath = cached->second;
        }
    }
    if (!cachedPath.empty()) {
        if (isRegularFile(cachedPath)) return cachedPath;
        // Deleted since it was cached (the upgrade removes files): look again.
        std::lock_guard<std::mutex> lock(mutex_);
        auto cached = fullPathCache_.find(filename);
        // Another thread may have replaced the entry while the lock was released, so only the
        // stale path seen above is erased.
        if (cached != fullPathCache_.end() && cached->second == cachedPath) {
            fullPathCache_.erase(cached);
        }
        takeDirectories();
    }

    // The file system is asked without the lock, so a slow disk does not stall the other thread.
    for (const std::string& directory : directories) {
        std::string candidate = directory + filename;
        if (!isRegularFile(candidate)) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // If the paths changed during the search, the answer still goes to the caller but is not
        // cached. emplace keeps an entry that another thread stored first.
        if (generation == cacheGeneration_) fullPathCache_.emplace(filename, candidate);
        return candidate;
    }
    return std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) const {
    if (isAbsolutePath(filename)) return filename;
    // Text only, with no lookup: "b.png" relative to "ui/a.plist" gives "ui/b.png", and relative
    // to "a.plist" it stays "b.png".
    std::size_t slash = relativeFile.rfind('/');
    if (slash == std::string::npos) return filename;
    return relativeFile.substr(0, slash + 1) + filename;
}

Data FileUtils::getFileData(const std::string& filename, const char* mode) const {
    if (!isReadMode(mode)) {
        QEV_ASSERT(false, "Invalid parameters.");
        return {};
    }
    std::string path = findFile(filename);
    if (path.empty()) return {};
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) return {};

    Data data;
    struct stat status;
    // Measuring the open handle rather than the path means that the size belongs to the file being
    // read, even if the path was replaced after findFile. Bytes appended after this point are not
    // read.
    if (::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        data = Data::allocate(static_cast<std::size_t>(status.st_size));
        std::size_t read = std::fread(data.bytes(), 1, data.size(), file);
        // A short read can be an error or a shrunken file; after an error the partial bytes are
        // dropped.
        if (std::ferror(file)) {
            data = {};
        } else if (read < data.size()) {
            // The file shrank since it was measured: keep what is there now.
            data = Data::copy(data.bytes(), read);
        }
    }
    std::fclose(file);
    return data;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !findFile(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

Dictionary* FileUtils::dictionaryWithContentsOfFile(const std::string& filename) const {
    Data data = getFileData(filename, "rb");
    // An empty file ends here too, since getFileData returns the same empty Data for it as for a
    // missing one.
    if (data.isNull()) {
        logWarning("property list %s could not be read", filename.c_str());
        return nullptr;
    }
    Dictionary* dictionary = PlistReader::dictionaryFromBytes(data.bytes(), data.size());
    if (!dictionary)
        logWarning("%s is not a property list with a dict at its root", filename.c_str());
    return dictionary;
}

Array* FileUtils::arrayWithContentsOfFile(const std::string& filename) const {
    Data data = getFileData(filename, "rb");
    if (data.isNull()) {
        logWarning("property list %s could not be read", filename.c_str());
        return nullptr;
    }
    Array* array = PlistReader::arrayFromBytes(data.bytes(), data.size());
    if (!array) logWarning("%s is not a property list with an array at its root", filename.c_str());
    return array;
}

}  // namespace engine
