// Arbitrary bytes as a sound file (sounds come with updates and from the
// archive): as an effect they decode whole or are refused with a reason, as
// music they open or are refused, and neither crashes nor holds more than a
// bounded amount of memory (the run's -rss_limit_mb).
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <string>

#include "engine/audio/SoundDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The mixer must be open to decode; the dummy driver needs no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::abort();
    }
    // The fuzzer decodes; the device's own thread must not play along.
    SDL_PauseAudio(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    if (Mix_Chunk* chunk = engine::SoundDecoder::decodeEffect(data, size, &error)) {
        // Touches the last byte, which the sanitizer checks is inside the buffer.
        if (chunk->alen > 0) {
            volatile Uint8 last = chunk->abuf[chunk->alen - 1];
            (void)last;
        }
        Mix_FreeChunk(chunk);
    } else if (error.empty()) {
        std::abort();
    }
    if (Mix_Music* music = engine::SoundDecoder::openMusic(data, size, &error)) {
        Mix_FreeMusic(music);
    }
    return 0;
}
