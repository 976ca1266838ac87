#include "update/GameStartGuard.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/LuaStack.h"
#include "update/GameStartState.h"

namespace {

// The start under way in this process.
struct Watch {
    std::string writable;  // empty while no start is under way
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

void onFrame(float) {
    Watch& w = watch();
    if (!GameStartGuard::isPending()) return stopWatching();
    if (engine::LuaStack::errorCount() != w.errorsBefore) {
        GameStartGuard::fail("a script error in the game's first frames: " +
                             engine::LuaStack::lastError());
        return;
    }
    if (++w.frames < GameStartGuard::kStartFrames) return;
    GameStartState::remove(w.writable);
    engine::trace("update", "the game started on the document copy of %s",
                  w.state.version.toString().c_str());
    w.writable.clear();
    stopWatching();
}

}  // namespace

void GameStartGuard::begin(const std::string& writable, const CZVersion& version, bool fresh) {
    stopWatching();
    Watch& w = watch();
    w = Watch();
    w.writable = writable;
    w.state.state = GameStartState::Pending;
    w.state.version = version;
    w.state.fresh = fresh;
    w.errorsBefore = engine::LuaStack::errorCount();
    w.state.write(writable);
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(&watch(), 0, false, onFrame);
}

void GameStartGuard::fail(const std::string& reason) {
    if (!isPending()) return;
    Watch& w = watch();
    w.state.state = GameStartState::Failed;
    w.state.reason = reason;
    w.state.write(w.writable);
    stopWatching();
}

bool GameStartGuard::isPending() {
    return !watch().writable.empty() && watch().state.state == GameStartState::Pending;
}
