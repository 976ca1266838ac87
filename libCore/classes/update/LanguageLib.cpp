#include "update/LanguageLib.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "storage/CZFileUtils.h"
#include "update/JsonText.h"

namespace {

bool readJson(const std::string& name, Json::Value& value) {
    std::string bytes;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(name, bytes)) return false;
    return parseJsonText(bytes.data(), bytes.data() + bytes.size(), value);
}

// Entries of another type read as no text rather than throwing from jsoncpp.
std::string textOf(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

LanguageLib* LanguageLib::getInstance() {
    static LanguageLib* instance = new LanguageLib();
    return instance;
}

bool LanguageLib::init() {
    Json::Value lang;
    if (!readJson("config/language/lang.json", lang)) return false;
    const std::string language =
        lang.isObject() && lang.isMember("id") ? textOf(lang["id"]) : std::string("chinese");
    char name[512];
    std::snprintf(name, sizeof name, "config/language/%s.json", language.c_str());
    Json::Value table;
    if (!readJson(name, table)) return false;
    m_table = table;
    Json::Value platform;
    if (!readJson("config/platform.json", platform)) return false;
    engine::log("------------------platformID %s", m_platform.c_str());
    return true;
}

std::string LanguageLib::getString(const char* key, const char* variant) const {
    if (!key) return std::string();
    const Json::Value* entry =
        m_table.isObject() ? m_table.find(key, key + std::strlen(key)) : nullptr;
    if (!entry || entry->isNull()) return key;
    if (entry->isObject()) {
        if (variant) {
            const Json::Value* chosen = entry->find(variant, variant + std::strlen(variant));
            if (chosen && !chosen->isNull()) return textOf(*chosen);
        }
        const Json::Value* fallback = entry->find("default", "default" + 7);
        if (!fallback) {
            QEV_ASSERT(false, "text entry without a default");
            return std::string();
        }
        return textOf(*fallback);
    }
    // Numbers and booleans print as themselves.
    return entry->isConvertibleTo(Json::stringValue) ? entry->asString() : std::string();
}

std::string LanguageLib::getStringWithPlatform(const char* key) const {
    return getString(key, m_platform.c_str());
}
