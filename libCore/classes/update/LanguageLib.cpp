#include "update/LanguageLib.h"

#include <cstdio>
#include <cstring>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "storage/CZFileUtils.h"
#include "update/JsonText.h"
#include "update/PlatformConfig.h"
#include "update/UpdateScreenDefaults.h"

namespace {

enum class Read { Ok, Missing, Broken };

// A file that does not parse or is no object is broken.
Read readJsonFile(JsonFile& file) {
    std::string bytes;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(file.name(), bytes)) return Read::Missing;
    if (file.parse(bytes)) return Read::Ok;
    engine::logError("%s", file.error().c_str());
    return Read::Broken;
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
    Json::Value table;
    JsonFile lang("config/language/lang.json");
    std::string name = lang.name();
    Read read = readJsonFile(lang);
    if (read == Read::Ok) {
        const JsonField id = lang.root()["id"];
        const std::string language = id.present() ? id.text() : std::string("chinese");
        // A name that is no text names no table, so the English texts serve.
        if (!lang.ok()) engine::logError("%s", lang.error().c_str());
        name = "config/language/" + language + ".json";
        JsonFile texts(name);
        read = readJsonFile(texts);
        table = texts.root().value();
    }
    if (read == Read::Broken) return false;
    if (read == Read::Missing) {
        const std::string texts = UpdateScreenDefaults::englishTexts();
        std::string errors;
        if (!parseJsonText(texts.data(), texts.data() + texts.size(), table, &errors)) {
            engine::logError("the built-in English texts do not parse: %s", errors.c_str());
            return false;
        }
        UpdateScreenDefaults::substituted(name + " (the English texts)");
    }
    m_table = table;
    std::string bytes;
    PlatformConfig platform;
    std::string error;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(PlatformConfig::kFileName, bytes) ||
        !platform.read(bytes, error)) {
        if (!error.empty()) engine::logError("%s", error.c_str());
        return false;
    }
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
        static const char kDefault[] = "default";
        const Json::Value* fallback = entry->find(kDefault, kDefault + sizeof kDefault - 1);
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
