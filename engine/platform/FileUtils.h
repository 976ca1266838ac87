// The engine's view of the file system.
//
// A relative name is looked up in each search path in order, then in the
// resource root (the app's assets folder, standing in for the application
// package); the first regular file found wins. An absolute name is used as
// given. Successful lookups are cached until purgeCachedEntries() or any change
// of the search paths or the resource root, so a file added to an earlier search
// path is not seen until then. A name that was not found is not cached, and a
// cached file that has been deleted is looked up afresh.
//
// Threads: every member may be called from any thread (the upgrade thread
// resolves names while the main thread changes the search paths); one mutex
// guards the paths and the cache. The property-list readers make engine objects
// that belong to the calling thread's autorelease pool.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Data.h"
#include "engine/base/Dictionary.h"

namespace engine {

class FileUtils {
public:
    // Created on first use, never destroyed.
    static FileUtils* getInstance();

    // Stored with a trailing "/"; an empty root means the working directory.
    void setResourceRoot(const std::string& directory);
    std::string getResourceRoot() const;

    // Each entry is stored with a trailing "/"; a relative entry lies below the
    // resource root. The resource root is searched after them all.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path);  // appended: searched last before the root
    std::vector<std::string> getSearchPaths() const;

    void purgeCachedEntries();

    // Ends with "/". Defaults to $QEV_WRITABLE_PATH, else "qev-writable" in the
    // system's temporary folder (not created until someone writes there); the
    // host sets its own. Setting one creates the directory when it is missing.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& directory);

    // The path of the first match; a name found nowhere comes back unchanged, and
    // so does an absolute name.
    std::string fullPathForFilename(const std::string& filename) const;
    // The directory part of relativeFile (up to and including its last "/")
    // followed by filename; an absolute filename is returned as it is.
    std::string fullPathFromRelativeFile(const std::string& filename,
                                         const std::string& relativeFile) const;

    // The whole file, caller-owned. Modes "r", "rb" and "rt" only (anything else
    // is reported as an assertion and reads nothing, so that a stray "w" can never
    // truncate a file). Empty when the file is missing, unreadable, a directory
    // or empty.
    Data getFileData(const std::string& filename, const char* mode) const;
    // A regular file, found as fullPathForFilename() finds it.
    bool isFileExist(const std::string& filename) const;
    bool isAbsolutePath(const std::string& path) const;

    // Autoreleased; null when the file is unreadable or its root is not a dict
    // (or an array).
    Dictionary* dictionaryWithContentsOfFile(const std::string& filename) const;
    Array* arrayWithContentsOfFile(const std::string& filename) const;

private:
    FileUtils();
    // The path of the first regular file of that name, or empty.
    std::string findFile(const std::string& filename) const;
    void invalidateCacheLocked();

    mutable std::mutex mutex_;
    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
    mutable std::unordered_map<std::string, std::string> fullPathCache_;
    // Bumped whenever cached answers go stale, so that a lookup started before
    // the change does not store its old answer afterwards.
    std::uint64_t cacheGeneration_ = 0;
};

}  // namespace engine
