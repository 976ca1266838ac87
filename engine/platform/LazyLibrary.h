// A shared library opened at the first call that needs it, not at start: SDL2
// and SDL_mixer stand on some sixty libraries (X11, Wayland, PulseAudio, the
// codecs), and a run that never opens a window or a sound device should not
// map them.
//
// The core calls such a library by its own names (SDL_CreateWindow, Mix_Init,
// ...): each name it uses is defined once in the core as a forwarder that asks
// the lazy library for the real function at its first call (SdlLibrary.cpp,
// engine/audio/MixerLibrary.cpp). A name missing from those lists is an
// undefined symbol at link time: add it there. When the library cannot be
// opened, each forwarder returns its failure value (-1, null, 0) and
// SDL_GetError says which library is missing and why.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class LazyLibrary {
public:
    // `files`: the names to try in order (the libraries' sonames).
    LazyLibrary(std::initializer_list<const char*> files);
    explicit LazyLibrary(std::vector<std::string> files);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of `name`, opening the library at the first call; null when
    // the library cannot be opened or has no such symbol, and then error() says
    // which. Any thread.
    void* symbol(const char* name);
    // Whether the library is mapped, without opening it.
    bool isOpen() const;
    // The first failure, empty while there was none. Any thread.
    std::string error() const;

private:
    void open();

    std::vector<std::string> files_;
    std::once_flag opened_;
    mutable std::mutex mutex_;
    void* handle_ = nullptr;
    std::string error_;
};

// libSDL2: the desktop window, message boxes, and the sound engine's device.
LazyLibrary& sdlLibrary();

}  // namespace engine
