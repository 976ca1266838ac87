// What the engine keeps of a game's file once read, dropped when the file
// changes in the game's source folder, so that the next run of its scripts
// reads it again. Main (GL) thread only.
#pragma once

#include <string>

namespace AssetCaches {

// `name` is relative to the game's folder: "img/hero.png", "config/game.json".
void dropChanged(const std::string& name);

}  // namespace AssetCaches
