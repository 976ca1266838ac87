// The game's application object: launch (the core's host, design resolution, HTTP time-outs,
// the bottom scene, the update screen), the lifecycle events by phase and the
// end of the run. The first phase is the update screen; the second begins once
// the update screen has run "luaScript/main.lua". Main thread only.
#pragma once

#include "engine/platform/Application.h"

// Set by another library of the app to hear that the game has started; null
// unless set. Called with no arguments, once.
extern "C" __attribute__((visibility("default"))) void (*g_pFinishLaunchingDelegate)();

class GameApplication : public engine::Application {
public:
    // Starts in the first phase, and tells the Java bridge so.
    GameApplication();
    ~GameApplication() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidReceiveMemoryWarning() override;

    // The update screen has run the game's main script: the second phase begins.
    void onEnterGameAfterUpgrade();
    // The engine is ending (the bottom scene goes): the shutdown scripts, in the
    // second phase only.
    void Uninit();

    bool isInUpgradeScene() const { return inUpgradeScene; }

    // The live game application, or null.
    static GameApplication* getGameApplication();

    bool inUpgradeScene = true;
};
