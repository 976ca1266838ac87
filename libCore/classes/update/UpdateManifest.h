// The two server manifests, read into plain values: the version manifest
// ("ver.txt") and the package manifest ("verdetail.txt"). Any thread; no state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "storage/ArchiveFormat.h"
#include "update/CZVersion.h"

namespace UpdateManifest {

// Far above any real manifest; a larger body is refused before it is read whole.
constexpr std::size_t kMaxBodyBytes = 1 << 20;
// The largest package file: a package is an archive, and none is saved larger.
constexpr long long kMaxPackageBytes = archive_format::kMaxArchiveBytes;
static_assert(archive_format::kMaxArchiveBytes % archive_format::kBlockSize == 0,
              "a saved archive is padded to whole blocks, which would exceed the limit");

struct Versions {
    std::string ver;
    std::string min;
    // The string entries of "testversions", in order.
    std::vector<std::string> testVersions;
};

struct Release {
    CZVersion version;
    std::string md5;
    // "h256": the package's SHA-256, 64 lowercase hexadecimal digits; empty when absent.
    std::string sha256;
    int size = 0;
    bool app = false;
    std::string url;
};

// Why a body is not JSON, as "not JSON at line 3 (...)"; empty when it is JSON.
std::string notJsonReason(const char* body, std::size_t length);

// False when the body is not JSON.
bool parseVersions(const char* body, std::size_t length, Versions& out);
// False when the body is not JSON, "h" is missing or not an array, or a release
// has a negative size or one beyond kMaxPackageBytes. Elements that are not objects are
// skipped. On false, out is empty.
bool parseReleases(const char* body, std::size_t length, std::vector<Release>& out);

}  // namespace UpdateManifest
