// qevdesktop's window: an SDL2 window with an OpenGL ES 2 context (GLX or EGL), its
// events turned into the calls the phone's Java side makes (touches, the back
// key, pause and resume, the surface's new size, quit), and the system's
// message boxes. Without a display, or asked not to, there is none and the
// session draws into a pbuffer. Loop (GL) thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {
class EGLView;
}

namespace DesktopWindow {

struct Options {
    bool headless = false;
    float scale = 1;    // window pixels per surface pixel
    std::string title;  // the game's name and version
};

// Before the first view is made.
void configure(const Options& options);
// True once configured: the run is qevdesktop's, window or not.
bool isConfigured();

// A view on a new window of the surface's size times the scale, or null when
// there is to be none (headless, no display: said once) or SDL cannot make
// one (said with SDL's reason); the caller then makes a pbuffer.
engine::EGLView* createView(int width, int height);

bool isOpen();

// What F5 and Ctrl+R do: run the game's main script again.
void setReload(std::function<void()> reload);

// Handles the events waiting, without blocking. Returns "" to go on, or why
// the run ends ("the window was closed", after the quit flow ran).
std::string pumpEvents();

// Shows a message box with the window as parent and waits for a button:
// `buttons` "OK", "OK/Cancel", "Retry/Cancel" or "Yes/No". Returns 1 for the
// first button, 2 for the second, 0 when no box can be shown.
int showMessageBox(const std::string& buttons, const std::string& title, const std::string& text);

}  // namespace DesktopWindow
