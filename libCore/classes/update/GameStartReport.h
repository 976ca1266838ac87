// Why the game has not started: the first thing that stopped the way from the
// update screen to a running main script. The desktop's summary and exit
// status read it; the app itself only logs. Main thread only.
#pragma once

#include <string>

class GameStartReport {
public:
    // Logs the reason at error level under the tag "update"; the first one is kept.
    // A start under way on the document copy is marked failed with it.
    static void fail(const std::string& reason);
    // Empty while nothing has failed.
    static const std::string& reason();
    static void clear();

    // Why the update flow stopped last, waiting for a touch to try again: the
    // URL and what went wrong; empty while it has not, or after a new start.
    static void updateStopped(const std::string& reason);
    static const std::string& updateStop();
};
