// Arbitrary bytes as either server manifest, through the reader the update
// controller uses: it never throws or crashes, and what it accepts is sane.
#include <cstdlib>
#include <string>
#include <vector>

#include "update/UpdateManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The controller receives the body as a C text.
    const std::string body(reinterpret_cast<const char*>(data), size);
    const char* text = body.c_str();
    const size_t length = std::char_traits<char>::length(text);

    UpdateManifest::Versions versions;
    UpdateManifest::parseVersions(text, length, versions);

    std::vector<UpdateManifest::Release> releases;
    if (UpdateManifest::parseReleases(text, length, releases)) {
        for (const UpdateManifest::Release& release : releases) {
            if (release.size < 0) std::abort();
            if (!release.app && !release.url.empty()) std::abort();
        }
    } else if (!releases.empty()) {
        std::abort();
    }
    return 0;
}
