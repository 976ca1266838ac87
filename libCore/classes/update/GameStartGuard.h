// Watches the game's start on the document copy and keeps its outcome in the
// start state file (GameStartState), so that the next launch can tell a copy
// that breaks the game from one that works.
//
// Started means: the main script returned, then kStartFrames frames ran with
// no script error; the file then goes. An app that ends while the start is
// pending (a kill, the player's quit) leaves "pending", which the next launch
// does not count as a failure, unless the game asks for rollback (see
// ReleaseRollback.h). Main thread only.
#pragma once

#include <string>

#include "update/CZVersion.h"

class GameStartGuard {
public:
    // Half a second at 60 frames a second: the game's first scene has been
    // entered and its first scheduled calls have run. Frames are counted, not
    // timed, so a run at any speed sees the same start.
    static constexpr int kStartFrames = 30;

    // Before the main script runs on the document copy of this version, with
    // writable (ending with "/") to keep the state in; an empty writable
    // watches without keeping anything. The app's own resources are not
    // watched: nothing on the device can repair them.
    // failures: the starts of this version that failed before, kept with it.
    static void begin(const std::string& writable, const CZVersion& version, bool fresh,
                      int failures = 0);
    // The game says it has started, before the frames have passed; ignored when
    // no start is under way or it has failed.
    static void ready();
    // The start under way failed (the first reason is kept); ignored when no
    // start is under way.
    static void fail(const std::string& reason);
    // True while a start is under way and has not failed.
    static bool isPending();
};
