// The SDL_mixer functions the sound engine calls, each forwarded to libSDL2_mixer
// opened at the first call (engine/platform/LazyLibrary.h). It stands on
// libSDL2, which the dynamic loader maps with it.
#define DECLSPEC
#include <SDL_mixer.h>

#include <string>

#include "engine/platform/LazyForward.h"
#include "engine/platform/LazyLibrary.h"

namespace {

// A function-local static, so the library object is built on first use and does not depend on the
// order in which files initialise their globals. All the forwards below share it. The first name
// is the versioned one a runtime install carries, the second the plain link that development
// packages usually add.
engine::LazyLibrary& mixer() {
    static engine::LazyLibrary library{"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"};
    return library;
}

// Mix_GetError is SDL_GetError: a mixer that cannot be opened says so there.
void reportMissingMixer() {
    // Set only once there is an error to report, so a call that finds none does not use up the
    // single report.
    static bool reported = false;
    if (reported || mixer().error().empty()) return;
    reported = true;
    using SetError = int (*)(const char*, ...);
    // SDL_SetError is looked up at run time as well; without it the message is dropped. The text
    // goes in as an argument to "%s", so that a percent sign in it is not read as a format.
    if (auto set = reinterpret_cast<SetError>(engine::sdlLibrary().symbol("SDL_SetError"))) {
        set("%s", mixer().error().c_str());
    }
}

}  // namespace

// Written out by hand because a failure here must leave a message behind. The real function also
// answers -1 on failure, so a caller that checks the result and then reads Mix_GetError handles an
// absent library with the same code. Hidden visibility keeps this definition from being exported
// under the mixer's own name.
extern "C" __attribute__((visibility("hidden"))) int Mix_OpenAudio(int frequency, Uint16 format,
                                                                   int channels, int chunkSize) {
    // Looked up once; a null result is kept too, so a failed lookup is not tried again.
    static const auto real =
        reinterpret_cast<decltype(&Mix_OpenAudio)>(mixer().symbol("Mix_OpenAudio"));
    if (real) return real(frequency, format, channels, chunkSize);
    reportMissingMixer();
    return -1;
}

// The value after the library stands in for the result when the function is not there, and reads
// as failure or idleness: a null chunk or music is a failed load, -1 from Mix_PlayChannel is no
// channel, 0 from Mix_Playing is silence.
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_Init, (int flags), (flags))
QEV_LAZY_FORWARD_VOID(mixer(), Mix_Quit, (void), ())
QEV_LAZY_FORWARD_VOID(mixer(), Mix_CloseAudio, (void), ())
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_AllocateChannels, (int count), (count))
QEV_LAZY_FORWARD(mixer(), nullptr, Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * source, int free),
                 (source, free))
QEV_LAZY_FORWARD(mixer(), nullptr, Mix_Music*, Mix_LoadMUS_RW, (SDL_RWops * source, int free),
                 (source, free))
QEV_LAZY_FORWARD(mixer(), nullptr, Mix_Music*, Mix_LoadMUS, (const char* file), (file))
QEV_LAZY_FORWARD_VOID(mixer(), Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
QEV_LAZY_FORWARD_VOID(mixer(), Mix_FreeMusic, (Mix_Music * music), (music))
QEV_LAZY_FORWARD(mixer(), -1, int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops),
                 (channel, chunk, loops))
QEV_LAZY_FORWARD(mixer(), -1, int, Mix_PlayMusic, (Mix_Music * music, int loops), (music, loops))
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_HaltChannel, (int channel), (channel))
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_HaltMusic, (void), ())
QEV_LAZY_FORWARD_VOID(mixer(), Mix_Pause, (int channel), (channel))
QEV_LAZY_FORWARD_VOID(mixer(), Mix_Resume, (int channel), (channel))
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_Paused, (int channel), (channel))
QEV_LAZY_FORWARD_VOID(mixer(), Mix_PauseMusic, (void), ())
QEV_LAZY_FORWARD_VOID(mixer(), Mix_ResumeMusic, (void), ())
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_PausedMusic, (void), ())
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_PlayingMusic, (void), ())
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_Playing, (int channel), (channel))
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_Volume, (int channel, int volume), (channel, volume))
QEV_LAZY_FORWARD(mixer(), 0, int, Mix_VolumeMusic, (int volume), (volume))
