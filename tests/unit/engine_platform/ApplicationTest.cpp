/*
 * Checks how an application object registers itself, launches, names its platform and picks a
 * language. A small subclass supplies the launch result and counts the launches, so `run()` can be
 * judged from outside. The instance pointer and the process environment are shared state: each
 * test keeps its application in a local scope, and the language test unsets the variables it sets.
 */
#include "engine/platform/Application.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using engine::Application;
using engine::LanguageType;

class RecordingApplication : public Application {
public:
    explicit RecordingApplication(bool launches) : launches_(launches) {}
    // `run()` reaches this hook. The stored flag decides its exit status: true gives 0, false
    // gives a non-zero value.
    bool applicationDidFinishLaunching() override {
        ++launchCalls;
        return launches_;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int launchCalls = 0;

private:
    bool launches_;
};

TEST(Application, IsTheInstanceWhileItLives) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        RecordingApplication application(true);
        EXPECT_EQ(Application::getInstance(), &application);
    }
    // The destructor must clear the instance pointer, or later code would reach a dead stack
    // object.
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST(Application, RunLaunchesOnceAndReportsTheOutcome) {
    RecordingApplication launching(true);
    EXPECT_EQ(launching.run(), 0);
    EXPECT_EQ(launching.launchCalls, 1);
}

TEST(Application, RunReportsAFailedLaunch) {
    RecordingApplication failing(false);
    EXPECT_NE(failing.run(), 0);
    EXPECT_EQ(failing.launchCalls, 1);
}

TEST(Application, AnswersAndroid) {
    RecordingApplication application(true);
    EXPECT_EQ(application.getTargetPlatform(), engine::TargetPlatform::Android);
    // The numeric value is pinned as well as the name, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(application.getTargetPlatform()), 3);
}

TEST(Application, ReadsTheLanguageOfALocale) {
    const struct {
        const char* locale;
        LanguageType language;
    } cases[] = {
        {"zh_CN.UTF-8", LanguageType::CHINESE},
        {"zh-TW", LanguageType::CHINESE},
        {"en_US.UTF-8", LanguageType::ENGLISH},
        {"fr_FR@euro", LanguageType::FRENCH},
        {"DE_de", LanguageType::GERMAN},
        {"pt_BR", LanguageType::PORTUGUESE},
        {"ja", LanguageType::JAPANESE},
        {"ko_KR", LanguageType::KOREAN},
        {"C", LanguageType::ENGLISH},
        {"POSIX", LanguageType::ENGLISH},
        {"", LanguageType::ENGLISH},
        {"xx_YY", LanguageType::ENGLISH},
        // "zhx" is not Chinese: the code ends where the letters end.
        {"zhx_CN", LanguageType::ENGLISH},
    };
    for (const auto& c : cases) {
        // Letter case is ignored and the code stops at the first non-letter, so "DE_de" reads as
        // "de" and gives German. Unknown codes such as "xx" fall back to English.
        EXPECT_EQ(Application::languageForLocale(c.locale), c.language) << c.locale;
    }
}

TEST(Application, TakesTheLanguageFromTheProcessLocaleInPosixOrder) {
    RecordingApplication application(true);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    // With all three variables set, LC_ALL wins. Removing it uncovers LC_MESSAGES, and removing
    // that uncovers LANG. The same object gives each new answer, so the environment is read per
    // call and not kept from construction.
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::CHINESE);
    EXPECT_EQ(application.getCurrentLanguageCode(), "zh");
    ::unsetenv("LC_ALL");
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::RUSSIAN);
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::GERMAN);
    EXPECT_EQ(application.getCurrentLanguageCode(), "de");
    ::setenv("LANG", "C", 1);
    EXPECT_EQ(application.getCurrentLanguageCode(), "en");
    ::unsetenv("LANG");
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::ENGLISH);
}

}  // namespace
