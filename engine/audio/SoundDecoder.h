// Turns the bytes of a sound file into what SDL_mixer plays: a decoded effect,
// or a music stream that decodes as it plays. WAV and Ogg Vorbis always; MP3,
// FLAC and the tracker formats where the installed SDL_mixer has them. Every
// answer needs the mixer open (Mix_OpenAudio), as decoding converts to the
// device's format; main thread only.
#pragma once

#include <cstddef>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SoundDecoder {
public:
    // Caller-owned (Mix_FreeChunk); null with `error` saying why when the bytes
    // are no sound or a cut-off one. The bytes are not kept.
    static Mix_Chunk* decodeEffect(const void* bytes, std::size_t size, std::string* error);

    // Caller-owned (Mix_FreeMusic). The bytes are read while the music plays:
    // they must outlive it.
    static Mix_Music* openMusic(const void* bytes, std::size_t size, std::string* error);
    // Streams from the file itself.
    static Mix_Music* openMusicFile(const std::string& path, std::string* error);

    // Larger files are refused rather than decoded whole into memory.
    static constexpr std::size_t kMaxEffectBytes = 32u << 20;
};

}  // namespace engine
