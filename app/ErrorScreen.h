// qevdesktop's error page: a script error (in main.lua, a call-back or a frame
// function) replaces the game's drawing with its message, file:line and
// traceback, in the window and in screenshots, until the game is reloaded. A
// timer's function that failed is held until then, and an error repeated is
// logged once with a count. Loop (GL) thread only.
#pragma once

#include <string>

namespace engine {
class EGLView;
}

namespace ErrorScreen {

// From now on errors show the page on `view` (drawn just before each frame is shown).
void install(engine::EGLView* view);

bool isShown();
// The first line of the error shown, or "".
std::string message();

// Before the game runs main.lua again: the page goes, held functions are released.
void clear();

}  // namespace ErrorScreen
