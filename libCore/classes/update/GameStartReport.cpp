/*
 * Keeps two texts for the whole process, the first reason the game failed to start and the latest
 * reason the update stopped, and passes start failures on to GameStartGuard.
 */
#include "update/GameStartReport.h"

#include "engine/base/Log.h"
#include "update/GameStartGuard.h"

namespace {

std::string& stored() {
    static std::string reason;
    return reason;
}

std::string& storedStop() {
    static std::string reason;
    return reason;
}

}  // namespace

void GameStartReport::fail(const std::string& reason) {
    engine::platformLog(engine::LogPriority::Error, "update", "%s", reason.c_str());
    if (stored().empty()) stored() = reason;
    GameStartGuard::fail(reason);
}

const std::string& GameStartReport::reason() {
    return stored();
}

void GameStartReport::clear() {
    stored().clear();
}

void GameStartReport::updateStopped(const std::string& reason) {
    // Replaces the earlier reason, unlike fail(), so an empty text clears it.
    storedStop() = reason;
}

const std::string& GameStartReport::updateStop() {
    return storedStop();
}
