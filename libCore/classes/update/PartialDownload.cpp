/*
 * Decides whether a stopped download can go on from where it ended, judging by the partial file's
 * size and time and by one "If-Range: " line in a side file. save writes that line, inspect checks
 * it against the partial before a new try, and forget drops it. The partial itself is only
 * measured here, never changed or removed.
 */
#include "update/PartialDownload.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace PartialDownload {
namespace {

const char kPrefix[] = "If-Range: ";

}  // namespace

std::string sideFileOf(const std::string& localPath) {
    return localPath + ".resume";
}

std::string validatorOf(const std::string& etag, const std::string& lastModified) {
    // A weak ETag begins with W/ rather than a quote, so it falls through to lastModified. The
    // size test stops a lone quote from counting as both ends.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') return etag;
    return lastModified;
}

Resume inspect(const std::string& localPath, long long expectedSize, std::time_t now) {
    Resume resume;
    const std::string side = sideFileOf(localPath);
    std::ifstream in(side, std::ios::binary);
    std::string line;
    struct stat partial {};
    // The order matters: partial's fields mean something only after stat succeeds. The prefix is
    // 10 characters (sizeof counts the ending zero), and a line with nothing after it is refused.
    // A partial dated after now is refused too, as its age cannot be told.
    const bool usable = in && std::getline(in, line) && line.rfind(kPrefix, 0) == 0 &&
                        line.size() > sizeof kPrefix - 1 &&
                        ::stat(localPath.c_str(), &partial) == 0 && S_ISREG(partial.st_mode) &&
                        partial.st_size > 0 &&
                        (expectedSize < 0 || partial.st_size < expectedSize) &&
                        partial.st_mtime <= now && now - partial.st_mtime <= kMaxAgeSeconds;
    if (!usable) {
        std::remove(side.c_str());
        return resume;
    }
    resume.offset = partial.st_size;
    resume.ifRange = line.substr(sizeof kPrefix - 1);
    return resume;
}

bool save(const std::string& localPath, const std::string& ifRange) {
    // A value with a line end would be a second header on the next request.
    if (ifRange.empty() || ifRange.find_first_of("\r\n") != std::string::npos) {
        forget(localPath);
        return false;
    }
    const std::string side = sideFileOf(localPath);
    const std::string temporary = side + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kPrefix << ifRange << "\n";
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), side.c_str()) == 0;
}

void forget(const std::string& localPath) {
    std::remove(sideFileOf(localPath).c_str());
}

}  // namespace PartialDownload
