// The two server manifests, read into plain values: the version manifest
// ("ver.txt") and the package manifest ("verdetail.txt"). Any thread; no state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "update/CZVersion.h"

namespace UpdateManifest {

// Far above any real manifest; a larger body is refused before it is read whole.
constexpr std::size_t kMaxBodyBytes = 1 << 20;

struct Versions {
    std::string ver;
    std::string min;
    // The string entries of "testversions", in order.
    std::vector<std::string> testVersions;
};

struct Release {
    CZVersion version;
    std::string md5;
    int size = 0;
    bool app = false;
    std::string url;
};

// False when the body is not JSON.
bool parseVersions(const char* body, std::size_t length, Versions& out);
// False when the body is not JSON, "h" is missing or not an array, or a release
// has a negative size or one beyond an int. Elements that are not objects are
// skipped. On false, out is empty.
bool parseReleases(const char* body, std::size_t length, std::vector<Release>& out);

}  // namespace UpdateManifest
