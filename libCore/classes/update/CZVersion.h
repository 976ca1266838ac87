// A four-part version number: major.minor.revision.build. All zero is the empty
// version, "no version known".
#pragma once

#include <string>

class CZVersion {
public:
    CZVersion() = default;
    CZVersion(const CZVersion& other) = default;
    CZVersion& operator=(const CZVersion& other) = default;

    // Finds the first "(\d+)\.(\d+)\.(\d+)\.(\d+)" anywhere in text; a digit run
    // beyond an int makes no match. Without a match every field becomes 0 and the
    // result is false.
    bool fromString(const char* text);
    // Caller-owned; null when the text holds no version.
    static CZVersion* createWithString(const char* text);

    std::string toString() const;
    bool empty() const;
    bool equal(const CZVersion& other) const;
    // Compares the "%08d%08d%08d%08d" texts; numeric for components up to 99,999,999.
    bool gretthan(const CZVersion& other) const;

    bool operator==(const CZVersion& other) const { return equal(other); }
    bool operator>(const CZVersion& other) const { return gretthan(other); }
    bool operator<(const CZVersion& other) const { return !gretthan(other) && !equal(other); }

    int m_major = 0;
    int m_minor = 0;
    int m_revision = 0;
    int m_build = 0;
};
