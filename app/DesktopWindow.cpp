#include "app/DesktopWindow.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <jni.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/ErrorScreen.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/EGLView.h"
#include "engine/renderer/ShaderCache.h"

// The phone's entry points: the window's input takes the same way as the phone's.
extern "C" {
void Java_com_quorvan_qevxy_QevRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_quorvan_qevxy_QevRenderer_nativeTouchesMove(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_quorvan_qevxy_QevRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass, jint, jint);
void Java_com_quorvan_qevxy_JavaTools_Quit(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_ExitMenu(JNIEnv*, jclass);
}

namespace DesktopWindow {

namespace {

bool wanted = false;
Options options;
SDL_Window* window = nullptr;
std::function<void()> reloadGame;
bool mouseDown = false;
bool paused = false;
// SDL's finger ids to touch ids; 0 is the mouse's.
std::map<SDL_FingerID, int> fingers;

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Without a session bus libdbus would start one for SDL (its input methods and
// screen saver) through dbus-launch: a fork of this process, the JVM's threads
// and all, whose child may block on a lock another thread held (the sanitizers'
// allocator does) before it can exec, holding the window's start and the
// writable folder's lock for ever. An address that cannot be opened makes
// SDL go on without D-Bus instead, as it does when there is no bus.
void avoidBusAutolaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus = {};
    if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode)) {
        return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

engine::EGLView* view() {
    return engine::EGLView::getSharedView();
}

float zoom() {
    engine::EGLView* v = view();
    return v ? v->getFrameZoom() : options.scale;
}

// Window pixels to the surface's pixels, origin top left as on the phone.
float toFrame(float windowPixels) {
    return windowPixels / zoom();
}

int fingerId(SDL_FingerID finger) {
    const auto known = fingers.find(finger);
    if (known != fingers.end()) return known->second;
    int id = 1;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (const auto& entry : fingers) taken = taken || entry.second == id;
        if (!taken) break;
    }
    fingers[finger] = id;
    return id;
}

void onFinger(const SDL_TouchFingerEvent& finger) {
    const engine::Size& frame = view()->getFrameSize();
    const float x = finger.x * frame.width, y = finger.y * frame.height;
    const int id = fingerId(finger.fingerId);
    if (finger.type == SDL_FINGERDOWN) {
        Java_com_quorvan_qevxy_QevRenderer_nativeTouchesBegin(nullptr, nullptr, id, x, y);
    } else if (finger.type == SDL_FINGERMOTION) {
        Java_com_quorvan_qevxy_QevRenderer_nativeTouchesMove(nullptr, nullptr, id, x, y);
    } else {
        Java_com_quorvan_qevxy_QevRenderer_nativeTouchesEnd(nullptr, nullptr, id, x, y);
        fingers.erase(finger.fingerId);
    }
}

void onResized() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const int frameWidth = std::max(1, static_cast<int>(std::lround(width / zoom())));
    const int frameHeight = std::max(1, static_cast<int>(std::lround(height / zoom())));
    const engine::Size& frame = view()->getFrameSize();
    if (frameWidth == static_cast<int>(frame.width) &&
        frameHeight == static_cast<int>(frame.height)) {
        return;
    }
    engine::platformLog(engine::LogPriority::Info, "qev",
                        "the window is %dx%d: the surface is %dx%d", width, height, frameWidth,
                        frameHeight);
    Java_com_quorvan_qevxy_QevRenderer_nativeOnSurfaceChanged(nullptr, nullptr, frameWidth,
                                                              frameHeight);
}

// Returns why the run ends, or "".
std::string onKey(const SDL_KeyboardEvent& key) {
    if (key.repeat) return std::string();
    const SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_ESCAPE && ErrorScreen::isShown()) {
        Java_com_quorvan_qevxy_JavaTools_Quit(nullptr, nullptr);
        return "Escape on the error screen";
    }
    if (code == SDLK_ESCAPE || code == SDLK_AC_BACK) {
        Java_com_quorvan_qevxy_JavaTools_ExitMenu(nullptr, nullptr);
    } else if (code == SDLK_F5 || (code == SDLK_r && (key.keysym.mod & KMOD_CTRL))) {
        if (reloadGame) reloadGame();
    } else if (code == SDLK_p && !(key.keysym.mod & (KMOD_CTRL | KMOD_ALT))) {
        paused = !paused;
        engine::platformLog(engine::LogPriority::Info, "qev", "%s",
                            paused ? "paused (P resumes)" : "resumed");
        if (paused) {
            Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(nullptr, nullptr);
        } else {
            Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(nullptr, nullptr);
        }
    }
    return std::string();
}

// The window with its ES 2 context current, or null (SDL's error set).
SDL_Window* makeWindow(int width, int height, SDL_GLContext* context) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* made = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!made) return nullptr;
    *context = SDL_GL_CreateContext(made);
    if (*context && SDL_GL_MakeCurrent(made, *context) == 0) return made;
    if (*context) SDL_GL_DeleteContext(*context);
    *context = nullptr;
    SDL_DestroyWindow(made);
    return nullptr;
}

}  // namespace

void configure(const Options& given) {
    options = given;
    wanted = true;
    if (!(options.scale > 0)) options.scale = 1;
}

bool isConfigured() {
    return wanted;
}

engine::EGLView* createView(int width, int height) {
    if (!wanted || options.headless) return nullptr;
    if (!hasDisplay()) {
        engine::platformLog(engine::LogPriority::Info, "qev",
                            "no display (DISPLAY and WAYLAND_DISPLAY are unset): headless");
        return nullptr;
    }
    // An ES 2 context, as the phone has, through GLX where it gives one: Mesa's
    // software GLX shows a frame through the server's shared memory, its EGL
    // down the X socket, a copy of every frame more. SDL takes EGL where GLX
    // has no ES profile; SDL_VIDEO_X11_FORCE_EGL=1 asks for it anyway.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "0");
    // Mouse and fingers kept apart.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    avoidBusAutolaunch();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(
            stderr, "qevdesktop: no window (SDL: %s): headless; check DISPLAY or pass --headless\n",
            SDL_GetError());
        return nullptr;
    }
    const int windowWidth = std::max(1, static_cast<int>(std::lround(width * options.scale)));
    const int windowHeight = std::max(1, static_cast<int>(std::lround(height * options.scale)));
    SDL_GLContext context = nullptr;
    window = makeWindow(windowWidth, windowHeight, &context);
    if (!window) {
        // A server without GLX: SDL takes EGL only when its video starts so.
        engine::platformLog(engine::LogPriority::Debug, "qev", "no GL window (SDL: %s): EGL next",
                            SDL_GetError());
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            window = makeWindow(windowWidth, windowHeight, &context);
        }
    }
    if (!window) {
        std::fprintf(stderr, "qevdesktop: no window (SDL: %s): headless\n", SDL_GetError());
        return nullptr;
    }
    // The loop keeps the frame rate itself.
    SDL_GL_SetSwapInterval(0);
    engine::EGLView* created = engine::EGLView::adoptCurrent(
        static_cast<float>(width), static_cast<float>(height), [] { SDL_GL_SwapWindow(window); });
    if (!created) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        window = nullptr;
        return nullptr;
    }
    // The built-in programs wait for a current context EGL knows of; a GLX one
    // is not, so they are built now.
    const bool egl = eglGetCurrentContext() != EGL_NO_CONTEXT;
    if (!egl) engine::ShaderCache::getInstance()->loadDefaultShaders();
    created->setFrameZoom(options.scale);
    engine::platformLog(engine::LogPriority::Info, "qev", "window %dx%d (surface %dx%d, %s)",
                        windowWidth, windowHeight, width, height, egl ? "EGL" : "GLX");
    return created;
}

bool isOpen() {
    return window != nullptr;
}

void setReload(std::function<void()> reload) {
    reloadGame = std::move(reload);
}

std::string pumpEvents() {
    if (!window || !view()) return std::string();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                Java_com_quorvan_qevxy_JavaTools_Quit(nullptr, nullptr);
                return "the window was closed";
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    Java_com_quorvan_qevxy_JavaTools_Quit(nullptr, nullptr);
                    return "the window was closed";
                }
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) onResized();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button != SDL_BUTTON_LEFT || mouseDown) break;
                mouseDown = true;
                Java_com_quorvan_qevxy_QevRenderer_nativeTouchesBegin(
                    nullptr, nullptr, 0, toFrame(event.button.x), toFrame(event.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (!mouseDown) break;
                Java_com_quorvan_qevxy_QevRenderer_nativeTouchesMove(
                    nullptr, nullptr, 0, toFrame(event.motion.x), toFrame(event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT || !mouseDown) break;
                mouseDown = false;
                Java_com_quorvan_qevxy_QevRenderer_nativeTouchesEnd(
                    nullptr, nullptr, 0, toFrame(event.button.x), toFrame(event.button.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                onFinger(event.tfinger);
                break;
            case SDL_KEYDOWN: {
                const std::string end = onKey(event.key);
                if (!end.empty()) return end;
                break;
            }
            default:
                break;
        }
    }
    return std::string();
}

int showMessageBox(const std::string& buttons, const std::string& title, const std::string& text) {
    if (!window) return 0;
    const size_t slash = buttons.find('/');
    const std::string first = buttons.substr(0, slash);
    const std::string second = slash == std::string::npos ? "" : buttons.substr(slash + 1);
    SDL_MessageBoxButtonData data[2] = {};
    int count = 0;
    data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, first.c_str()};
    if (!second.empty())
        data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, second.c_str()};
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = window;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = data;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        std::fprintf(stderr, "qevdesktop: cannot show the message box (SDL: %s)\n", SDL_GetError());
        return 0;
    }
    // Closed without a button: the box's cancel, or its only button.
    if (pressed < 1) return count;
    return pressed;
}

}  // namespace DesktopWindow
