#include "update/GameStartGuard.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/LuaStack.h"
#include "update/GameStartReport.h"
#include "update/GameStartState.h"
#include "update/ReleaseRollback.h"

namespace {

// The start under way in this process.
struct Watch {
    bool active = false;
    std::string writable;  // where the state file goes; empty: on the app's own resources
    GameStartState state;
    int frames = 0;
    int errorsBefore = 0;
};

Watch& watch() {
    static Watch instance;
    return instance;
}

void stopWatching() {
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(&watch());
}

void started(const char* why) {
    Watch& w = watch();
    if (!w.writable.empty()) {
        GameStartState::remove(w.writable);
        // The release has proved itself: nothing to go back to.
        ReleaseRollback::forget(w.writable);
    }
    engine::trace("update", "the game started (%d frames, %s)", w.frames, why);
    w.active = false;
    stopWatching();
}

void onFrame(float) {
    Watch& w = watch();
    if (!GameStartGuard::isPending()) return stopWatching();
    if (engine::LuaStack::errorCount() != w.errorsBefore) {
        // Reported as every other reason the game did not start; that marks the state.
        GameStartReport::fail("a script error in the game's first frames: " +
                              engine::LuaStack::lastError());
        return;
    }
    if (++w.frames < GameStartGuard::kStartFrames) return;
    started("frames without a script error");
}

}  // namespace

void GameStartGuard::begin(const std::string& writable, const CZVersion& version, bool fresh,
                           int failures) {
    stopWatching();
    Watch& w = watch();
    w = Watch();
    w.active = true;
    w.writable = writable;
    w.state.state = GameStartState::Pending;
    w.state.version = version;
    w.state.fresh = fresh;
    w.state.failures = failures;
    w.errorsBefore = engine::LuaStack::errorCount();
    if (!writable.empty()) w.state.write(writable);
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(&watch(), 0, false, onFrame);
}

void GameStartGuard::fail(const std::string& reason) {
    if (!isPending()) return;
    Watch& w = watch();
    w.state.state = GameStartState::Failed;
    w.state.reason = reason;
    if (!w.writable.empty()) w.state.write(w.writable);
    stopWatching();
}

void GameStartGuard::ready() {
    if (!isPending()) return;
    // An error already raised in these frames still fails the start.
    if (engine::LuaStack::errorCount() != watch().errorsBefore) return;
    started("the game said it was ready");
}

bool GameStartGuard::isPending() {
    return watch().active && watch().state.state == GameStartState::Pending;
}
