#include "update/LanguageLib.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <json/reader.h>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "storage/CZFileUtils.h"
#include "update/JsonText.h"
#include "update/UpdateScreenDefaults.h"

namespace {

enum class Read { Ok, Missing, Broken };

Read readJsonFile(const std::string& name, Json::Value& value) {
    std::string bytes;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(name, bytes)) return Read::Missing;
    std::string errors;
    if (parseJsonText(bytes.data(), bytes.data() + bytes.size(), value, &errors)) return Read::Ok;
    engine::logError("%s does not parse: %s", name.c_str(), errors.c_str());
    return Read::Broken;
}

bool readJson(const std::string& name, Json::Value& value) {
    return readJsonFile(name, value) == Read::Ok;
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
    // A table the release does not ship has the English texts in its place; a
    // broken one is the release's fault and stops the update screen.
    Json::Value lang;
    Json::Value table;
    std::string name = "config/language/lang.json";
    Read read = readJsonFile(name, lang);
    if (read == Read::Ok) {
        const std::string language =
            lang.isObject() && lang.isMember("id") ? textOf(lang["id"]) : std::string("chinese");
        name = "config/language/" + language + ".json";
        read = readJsonFile(name, table);
    }
    if (read == Read::Broken) return false;
    if (read == Read::Missing) {
        const std::string texts = UpdateScreenDefaults::englishTexts();
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(texts.data(), texts.data() + texts.size(), &table, &errors))
            return false;
        UpdateScreenDefaults::substituted(name + " (the English texts)");
    }
    m_table = table;
    Json::Value platform;
    if (!readJson("config/platform.json", platform)) return false;
    engine::trace("update", "------------------platformID %s", m_platform.c_str());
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
