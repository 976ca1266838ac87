#include "update/CZVersion.h"

#include <climits>
#include <cstdio>

namespace {

std::string paddedText(const CZVersion& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%08d%08d%08d%08d", v.m_major, v.m_minor, v.m_revision,
                  v.m_build);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One digit run at text[at]: its value and where it ends. False for no digit or a
// value beyond an int.
bool readNumber(const char* text, size_t& at, int& value) {
    if (!isDigit(text[at])) return false;
    long long number = 0;
    bool tooLarge = false;
    for (; isDigit(text[at]); ++at) {
        number = number * 10 + (text[at] - '0');
        if (number > INT_MAX) {
            tooLarge = true;
            number = INT_MAX;
        }
    }
    value = static_cast<int>(number);
    return !tooLarge;
}

// Four dot-separated digit runs starting at text[at]. A run is always taken
// whole: a shorter one would be followed by a digit, not by the dot.
bool matchAt(const char* text, size_t at, int (&parts)[4]) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (text[at] != '.') return false;
            ++at;
        }
        if (!readNumber(text, at, parts[i])) return false;
    }
    return true;
}

}  // namespace

// A linear scan, not a regular expression: a backtracking engine recurses per
// character and a long digit run from a server overflows the stack.
bool CZVersion::fromString(const char* text) {
    if (text) {
        for (size_t at = 0; text[at]; ++at) {
            // A match that starts inside a digit run fails as the run's own start did.
            if (!isDigit(text[at]) || (at > 0 && isDigit(text[at - 1]))) continue;
            int parts[4];
            if (matchAt(text, at, parts)) {
                m_major = parts[0];
                m_minor = parts[1];
                m_revision = parts[2];
                m_build = parts[3];
                return true;
            }
        }
    }
    m_major = m_minor = m_revision = m_build = 0;
    return false;
}

CZVersion* CZVersion::createWithString(const char* text) {
    auto* version = new CZVersion();
    if (!version->fromString(text)) {
        delete version;
        return nullptr;
    }
    return version;
}

std::string CZVersion::toString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", m_major, m_minor, m_revision, m_build);
    return text;
}

bool CZVersion::empty() const {
    return !m_major && !m_minor && !m_revision && !m_build;
}

bool CZVersion::equal(const CZVersion& other) const {
    return m_major == other.m_major && m_minor == other.m_minor && m_revision == other.m_revision &&
           m_build == other.m_build;
}

bool CZVersion::gretthan(const CZVersion& other) const {
    // Byte-wise over the shorter text, then the longer one is greater.
    return paddedText(*this).compare(paddedText(other)) > 0;
}
