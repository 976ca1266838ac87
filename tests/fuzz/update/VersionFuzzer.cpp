// Arbitrary text as a version: parsing ends in time proportional to the text,
// and a version it finds prints and parses back to itself.
#include <cstdlib>
#include <string>

#include "update/CZVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CZVersion version;
    version.m_major = 9;
    const bool found = version.fromString(text.c_str());
    if (!found && !version.empty()) std::abort();
    if (found) {
        if (version.m_major < 0 || version.m_minor < 0 || version.m_revision < 0 ||
            version.m_build < 0) {
            std::abort();
        }
        CZVersion again;
        if (!again.fromString(version.toString().c_str()) || !(again == version)) std::abort();
        if (version > again || version < again) std::abort();
    }
    return 0;
}
