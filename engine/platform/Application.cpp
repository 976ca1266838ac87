/*
 * Holds the pointer to the one application object, starts the game through its launch handler, and
 * works out the language from the process locale. Both language getters read the environment anew
 * on each call and cut the locale down to its leading letters; one looks these up in a table, the
 * other returns them when there are exactly two.
 */
#include "engine/platform/Application.h"

#include <cctype>
#include <cstdlib>

#include "engine/base/Assert.h"

namespace engine {
namespace {

Application* gInstance = nullptr;

std::string processLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset: with LC_ALL="" and LANG="de_DE" the
        // result is "de_DE".
        if (value && *value) return value;
    }
    return std::string();
}

// The letters before "_", "-", "." or "@", lowered: "pt_BR.UTF-8" → "pt".
std::string languageCode(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        // The cast matters because isalpha is undefined for negative char values, which bytes
        // above 127 can be.
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

}  // namespace

Application::Application() {
    QEV_ASSERT(gInstance == nullptr, "only one application object may exist");
    gInstance = this;
}

Application::~Application() {
    // An object that is not the current instance leaves the pointer alone.
    if (gInstance == this) gInstance = nullptr;
}

Application* Application::getInstance() {
    return gInstance;
}

int Application::run() {
    return applicationDidFinishLaunching() ? 0 : -1;
}

LanguageType Application::getCurrentLanguage() const {
    return languageForLocale(processLocale());
}

std::string Application::getCurrentLanguageCode() const {
    std::string code = languageCode(processLocale());
    // "C" and "POSIX" name no language.
    if (code.size() != 2) return "en";
    return code;
}

LanguageType Application::languageForLocale(const std::string& locale) {
    static const struct {
        const char* code;
        LanguageType language;
    } kLanguages[] = {
        {"en", LanguageType::ENGLISH},    {"zh", LanguageType::CHINESE},
        {"fr", LanguageType::FRENCH},     {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
        {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE}, {"ar", LanguageType::ARABIC},
    };
    std::string code = languageCode(locale);
    for (const auto& entry : kLanguages) {
        // Compares the text of the whole code, so "deu" does not match "de" and falls through to
        // English.
        if (code == entry.code) return entry.language;
    }
    return LanguageType::ENGLISH;
}

}  // namespace engine
