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
};
