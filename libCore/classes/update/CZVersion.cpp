#include "update/CZVersion.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace {

std::string paddedText(const CZVersion& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%08d%08d%08d%08d", v.m_major, v.m_minor, v.m_revision,
                  v.m_build);
    return text;
}

}  // namespace

bool CZVersion::fromString(const char* text) {
    static const std::regex kPattern("(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)");
    const std::string copy = text ? text : "";
    std::smatch match;
    if (!std::regex_search(copy, match, kPattern)) {
        m_major = m_minor = m_revision = m_build = 0;
        return false;
    }
    m_major = std::atoi(match[1].str().c_str());
    m_minor = std::atoi(match[2].str().c_str());
    m_revision = std::atoi(match[3].str().c_str());
    m_build = std::atoi(match[4].str().c_str());
    return true;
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
