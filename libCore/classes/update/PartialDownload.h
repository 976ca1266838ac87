// What is kept of a download that stopped: the partial file itself and, in a
// side file beside it (NAME.resume), the validator of the answer it came from.
// The next try asks for the rest only when both are there and the partial is
// fresh; anything else starts over. Any thread; no state of its own.
#pragma once

#include <ctime>
#include <string>

namespace PartialDownload {

// A partial older than this is started over: the server has most likely moved on.
constexpr long kMaxAgeSeconds = 24 * 60 * 60;

struct Resume {
    long long offset = 0;  // 0: start over
    std::string ifRange;   // the If-Range value to send with Range: bytes=offset-
};

std::string sideFileOf(const std::string& localPath);

// The If-Range value an answer allows: its ETag when it is strong (a weak one
// may not be used for ranges), else its Last-Modified; empty when neither.
std::string validatorOf(const std::string& etag, const std::string& lastModified);

// Where the next try of localPath may resume, as of `now`. Nothing to resume
// when there is no side file, no partial, the partial is older than
// kMaxAgeSeconds, or it already holds expectedSize bytes or more (expectedSize
// below 0: unknown). When nothing is resumed the side file is removed.
Resume inspect(const std::string& localPath, long long expectedSize, std::time_t now);

// False when the side file could not be written; the download then simply
// cannot resume.
bool save(const std::string& localPath, const std::string& ifRange);
void forget(const std::string& localPath);

}  // namespace PartialDownload
