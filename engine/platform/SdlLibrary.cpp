// The SDL2 functions the core calls, each forwarded to libSDL2 opened at the
// first call (LazyLibrary.h).
#define DECLSPEC
#include <SDL.h>

#include "engine/platform/LazyForward.h"
#include "engine/platform/LazyLibrary.h"

namespace engine {

// The local static is built on the first call, exactly once even when threads race for it, so no
// other global's constructor can meet it unbuilt.
LazyLibrary& sdlLibrary() {
    // Two names for one library: the versioned one is what a runtime install provides, the plain
    // one usually comes with development files.
    static LazyLibrary library{"libSDL2-2.0.so.0", "libSDL2.so"};
    return library;
}

}  // namespace engine

namespace {

// Gives the forwarders below a short name for the shared library object; SDL_GetError goes through
// the same one, so its error text is about the same load.
engine::LazyLibrary& sdl() {
    return engine::sdlLibrary();
}

}  // namespace

// The one forwarder with a failure of its own: why the library is not there.
extern "C" __attribute__((visibility("hidden"))) const char* SDL_GetError(void) {
    // Looked up once and kept, a null result too. The type comes from the declaration in SDL.h, so
    // the cast follows the header.
    static const auto real =
        reinterpret_cast<decltype(&SDL_GetError)>(engine::sdlLibrary().symbol("SDL_GetError"));
    if (real) return real();
    // Static because the caller gets a bare pointer, which must outlive this call. The text is the
    // one found at the first failing call and stays the same afterwards.
    static const std::string error = engine::sdlLibrary().error();
    return error.c_str();
}

// The second argument is the result when SDL cannot be reached, chosen to read as SDL's own
// failure: -1 here sends a caller on to SDL_GetError, and 0 from SDL_PollEvent means no event,
// which ends a polling loop.
QEV_LAZY_FORWARD(sdl(), -1, int, SDL_InitSubSystem, (Uint32 flags), (flags))
QEV_LAZY_FORWARD_VOID(sdl(), SDL_QuitSubSystem, (Uint32 flags), (flags))
QEV_LAZY_FORWARD(sdl(), SDL_FALSE, SDL_bool, SDL_SetHint, (const char* name, const char* value),
                 (name, value))
QEV_LAZY_FORWARD(sdl(), 0, Uint32, SDL_GetTicks, (void), ())
QEV_LAZY_FORWARD_VOID(sdl(), SDL_Delay, (Uint32 ms), (ms))
QEV_LAZY_FORWARD(sdl(), nullptr, SDL_RWops*, SDL_RWFromConstMem, (const void* memory, int size),
                 (memory, size))
QEV_LAZY_FORWARD(sdl(), -1, int, SDL_RWclose, (SDL_RWops * context), (context))
QEV_LAZY_FORWARD(sdl(), 0, int, SDL_PollEvent, (SDL_Event * event), (event))
QEV_LAZY_FORWARD(sdl(), -1, int, SDL_ShowMessageBox, (const SDL_MessageBoxData* data, int* button),
                 (data, button))
QEV_LAZY_FORWARD(sdl(), nullptr, SDL_Window*, SDL_CreateWindow,
                 (const char* title, int x, int y, int w, int h, Uint32 flags),
                 (title, x, y, w, h, flags))
QEV_LAZY_FORWARD_VOID(sdl(), SDL_DestroyWindow, (SDL_Window * window), (window))
QEV_LAZY_FORWARD(sdl(), -1, int, SDL_GL_SetAttribute, (SDL_GLattr attribute, int value),
                 (attribute, value))
QEV_LAZY_FORWARD(sdl(), nullptr, SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window),
                 (window))
QEV_LAZY_FORWARD(sdl(), -1, int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context),
                 (window, context))
QEV_LAZY_FORWARD_VOID(sdl(), SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h),
                      (window, w, h))
QEV_LAZY_FORWARD(sdl(), -1, int, SDL_GL_SetSwapInterval, (int interval), (interval))
QEV_LAZY_FORWARD_VOID(sdl(), SDL_GL_SwapWindow, (SDL_Window * window), (window))
QEV_LAZY_FORWARD_VOID(sdl(), SDL_GL_DeleteContext, (SDL_GLContext context), (context))
QEV_LAZY_FORWARD(sdl(), SDL_FALSE, SDL_bool, SDL_SetHintWithPriority,
                 (const char* name, const char* value, SDL_HintPriority priority),
                 (name, value, priority))
