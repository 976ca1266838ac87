// The texts of the self-update, looked up by key in a JSON table of the main
// archive chosen by "config/language/lang.json". Main thread only.
#pragma once

#include <string>

#include <json/value.h>

class LanguageLib {
public:
    // Made on first use; never destroyed.
    static LanguageLib* getInstance();

    // True only when the language file, its text table and "config/platform.json"
    // all parse. A failed call leaves the previous table.
    bool init();
    // A missing key gives the key itself. A per-platform entry prefers variant
    // (may be null), then "default"; without either it gives "" and asserts.
    std::string getString(const char* key, const char* variant) const;
    std::string getStringWithPlatform(const char* key) const;

private:
    LanguageLib() = default;

    std::string m_platform;
    Json::Value m_table;
};
