// The file in the writable folder that says how the game's last start on the
// document copy went: "pending" from just before the main script runs until
// the game has started (then the file goes), "failed" once that start failed.
// Any thread; written beside and renamed over, so a kill leaves the old state
// or the new.
#pragma once

#include <string>

#include "update/CZVersion.h"

class GameStartState {
public:
    enum State { None = 0, Pending = 1, Failed = 2 };
    static constexpr const char* kFileName = "startstate.txt";

    State state = None;
    CZVersion version;
    // The copy had been rebuilt from the app and had not started since: a
    // failure on it is the release's own, which a second rebuild repeats.
    bool fresh = false;
    // Starts of this version that failed before this one (where failures count).
    int failures = 0;
    std::string reason;

    // From below writable (ends with "/"); None when absent, unreadable or
    // without a version.
    static GameStartState read(const std::string& writable);
    // False, with a warning naming the file, when it could not be written.
    bool write(const std::string& writable) const;
    static void remove(const std::string& writable);
};
