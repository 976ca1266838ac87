/*
 * Wraps native file calls so that failures come back as false or empty results. Relative names go
 * through the engine's lookup for whole reads, head reads and writes, while the directory
 * functions take the path as given. The second half manages temporaries for saves:
 * temporaryPathBeside puts the saving process's PID and start time into the name, and
 * removeStaleTemporaries later parses such names and asks /proc and the file times whether that
 * saver still exists.
 */
#include "storage/StoragePlatform.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "storage/Md5.h"

namespace storage_platform {

engine::Data readWholeFile(const std::string& path) {
    return engine::FileUtils::getInstance()->getFileData(path, "rb");
}

bool readFileHead(const std::string& path, size_t count, std::string& head, uint64_t& size) {
    head.clear();
    size = 0;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(path)) return false;
    std::FILE* file = std::fopen(files->fullPathForFilename(path).c_str(), "rb");
    if (!file) return false;
    struct stat status;
    // Asking the open descriptor rather than the path ties the size to the very file being read. A
    // directory or pipe fails the S_ISREG test, so the function returns false with size 0.
    const bool known = ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    if (known) {
        size = static_cast<uint64_t>(status.st_size);
        head.resize(static_cast<size_t>(std::min<uint64_t>(count, size)));
        // Shrinks head to what was read, in case the file got shorter after fstat. With count 16
        // and a 10-byte file, head ends with 10 bytes.
        head.resize(std::fread(&head[0], 1, head.size(), file));
    }
    std::fclose(file);
    return known;
}

bool createDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The result rests on what exists now, so a directory that was there before, or that another
    // thread just made, counts as success.
    return std::filesystem::is_directory(path, error);
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool removeAll(const std::string& path) {
    std::error_code error;
    const auto removed = std::filesystem::remove_all(path, error);
    // remove_all reports 0 without an error when the path did not exist, hence the second test.
    return !error && removed > 0;
}

bool writeFileData(const std::string& path, const void* data, size_t length) {
    bool written = false;
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(path);
    if (data || length == 0) {
        if (std::FILE* file = std::fopen(full.c_str(), "wb")) {
            engine::log("-------fp exsit");
            written = length == 0 || std::fwrite(data, 1, length, file) == length;
            // fclose flushes the buffered bytes, so a full disk may show only here. It stands
            // first in the condition so that the file is closed even after a failed write.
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

// Field 22 of /proc/PID/stat: when the process started, in clock ticks after
// boot; 0 when there is no such process.
unsigned long long startOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // The command name may hold spaces and parentheses; the fields follow its last ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The text after ")" begins with field 3. The loop discards fields 3 to 21, and the extraction
    // below then takes field 22.
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long start = 0;
    return fields >> start ? start : 0;
}

// When the process started, in seconds since the epoch; 0 when unknown.
double startTimeOf(pid_t pid) {
    const unsigned long long ticks = startOf(pid);
    std::ifstream in("/proc/stat");
    std::string word;
    double boot = 0;
    while (ticks && in >> word) {
        if (word == "btime" && in >> boot) break;
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    // Ticks become seconds and are added to the boot time: boot 1700000000, 5000 ticks and 100
    // ticks per second give 1700000050.
    return ticks && boot > 0 && perSecond > 0 ? boot + double(ticks) / double(perSecond) : 0;
}

// "PID-START-N", or "PID-N" as older builds named them.
struct Saver {
    pid_t pid = 0;
    unsigned long long start = 0;
    bool named = false;  // the name carries the start
};

// Splits at the hyphens and accepts digits only. "1234-567-0" gives PID 1234 and start 567,
// "1234-0" gives a PID without a start, and "1234-" is refused for its empty part. A refused name
// makes the caller leave that file alone.
bool parseSaver(const std::string& rest, Saver& saver) {
    std::vector<std::string> parts(1);
    for (char c : rest) {
        if (c == '-') {
            parts.emplace_back();
        } else if (c >= '0' && c <= '9') {
            parts.back() += c;
        } else {
            return false;
        }
    }
    if (parts.size() < 2 || parts.size() > 3) return false;
    for (const std::string& part : parts) {
        // Nineteen digits fit an unsigned 64-bit number, so strtoull cannot overflow.
        if (part.empty() || part.size() > 19) return false;
    }
    // Nine digits fit a 32-bit pid_t.
    if (parts[0].size() > 9) return false;
    saver.pid = static_cast<pid_t>(std::atol(parts[0].c_str()));
    saver.named = parts.size() == 3;
    if (saver.named) saver.start = std::strtoull(parts[1].c_str(), nullptr, 10);
    return saver.pid > 0;
}

bool processIsGone(pid_t pid) {
    // Signal 0 only tests for existence. A failure with EPERM means that the process exists under
    // another user, so only ESRCH counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A temporary outlives its saver when the saver is gone, or when its PID now
// belongs to a process that started later: by its start in the name, or, for
// an older name, by the temporary's last change before that start.
bool saverIsGone(const Saver& saver, const std::filesystem::path& temporary) {
    if (processIsGone(saver.pid)) return true;
    // Should the process end between the two checks, startOf gives 0, which also differs from a
    // nonzero recorded start.
    if (saver.named) return startOf(saver.pid) != saver.start;
    struct stat status;
    const double started = startTimeOf(saver.pid);
    // A second of margin: the boot time is given in whole seconds.
    return started > 0 && ::stat(temporary.c_str(), &status) == 0 &&
           double(status.st_mtime) + 1 < started;
}

}  // namespace

std::string temporaryPathBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    // Read once per process, as the start time does not change; the atomic counter keeps names
    // distinct between threads.
    static const unsigned long long start = startOf(::getpid());
    return target + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(start) + "-" +
           std::to_string(counter++);
}

std::vector<std::string> removeStaleTemporaries(const std::string& target) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    std::error_code error;
    const fs::path path(target);
    const std::string prefix = path.filename().string() + ".saving-";
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The error_code forms do not throw. A folder that cannot be opened or read further ends the
    // loop, and the names removed so far are returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        Saver saver;
        if (!parseSaver(name.substr(prefix.size()), saver) || saver.pid == ::getpid()) continue;
        if (!saverIsGone(saver, it->path())) continue;
        std::error_code removal;
        if (fs::remove(it->path(), removal)) removed.push_back(it->path().string());
    }
    return removed;
}

}  // namespace storage_platform
