// The application base: the engine tells the game about launch, background,
// foreground and low memory through these handlers. The host (the Java side's
// renderer, or a desktop runner) constructs the one application object, calls
// run() once the GL view exists, and forwards the lifecycle events. Main thread only.
#pragma once

#include <string>

namespace engine {

enum class TargetPlatform : int {
    Windows = 0,
    Linux = 1,
    Mac = 2,
    Android = 3,
    IPhone = 4,
    IPad = 5,
};

enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    RUSSIAN = 6,
    KOREAN = 7,
    JAPANESE = 8,
    HUNGARIAN = 9,
    PORTUGUESE = 10,
    ARABIC = 11,
};

class Application {
public:
    // The new object becomes the instance; there is one at a time.
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The live application, or null.
    static Application* getInstance();

    // False when the game could not start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void applicationDidReceiveMemoryWarning() {}

    // Launches the game. The host drives the frames afterwards, so this returns
    // at once: 0 when launching succeeded, -1 otherwise.
    int run();

    // This is the Android core; the desktop stands in for the device.
    TargetPlatform getTargetPlatform() const { return TargetPlatform::Android; }

    // From the process locale (LC_ALL, then LC_MESSAGES, then LANG); English when
    // none names a language we know.
    LanguageType getCurrentLanguage() const;
    // The two-letter language code of the process locale, "en" when none is set.
    std::string getCurrentLanguageCode() const;

    // "zh_CN.UTF-8" → CHINESE; an unknown or empty locale gives ENGLISH.
    static LanguageType languageForLocale(const std::string& locale);
};

}  // namespace engine
