#include "engine/audio/SoundDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

bool failWith(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Why a WAV file must not reach SDL, or null (as for every other format). A
// chunk that runs past the end was cut off in transfer, or lies: SDL would play
// the start without a word, or allocate what the chunk claims (up to 4 GB).
// A format with no channels, more than 8, or a rate outside 1..384000 Hz
// makes SDL's converter divide by zero or overflow. `read(offset, out, n)`
// gives n bytes of the `size`-byte file, false past its end.
template <typename Read>
const char* waveProblem(Read read, std::size_t size) {
    constexpr const char* kCutOff = "the WAV file is cut off (shorter than its header says)";
    unsigned char head[12];
    if (size < 12 || !read(0, head, 12)) return nullptr;
    auto u16 = [](const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); };
    auto u32 = [](const unsigned char* p) {
        return static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8) |
               (static_cast<std::size_t>(p[2]) << 16) | (static_cast<std::size_t>(p[3]) << 24);
    };
    const std::string magic(reinterpret_cast<char*>(head), 4);
    // SDL_mixer takes these for WAV data too, and trusts their lengths.
    if (magic == "WAVE") return "the WAV file has no RIFF header";
    if (magic != "RIFF" || std::string(reinterpret_cast<char*>(head) + 8, 4) != "WAVE") {
        return nullptr;
    }
    if (u32(head + 4) + 8 > size) return kCutOff;
    // Chunks are padded to even lengths.
    for (std::size_t at = 12; at + 8 <= size;) {
        unsigned char chunk[8];
        if (!read(at, chunk, 8)) return kCutOff;
        const std::size_t length = u32(chunk + 4);
        if (length > size - at - 8) return kCutOff;
        if (std::string(reinterpret_cast<char*>(chunk), 4) == "fmt ") {
            unsigned char format[16];
            if (length < 16 || !read(at + 8, format, 16))
                return "the WAV file's format is too short";
            const unsigned channels = u16(format + 2);
            const std::size_t rate = u32(format + 4);
            if (channels < 1 || channels > 8 || rate < 1 || rate > 384000 ||
                u16(format + 12) == 0) {
                return "the WAV file's format (channels, rate or block size) is not one of a sound";
            }
        }
        at += 8 + length + (length & 1);
    }
    return nullptr;
}

bool checkBytes(const void* bytes, std::size_t size, std::size_t limit, std::string* error) {
    if (!bytes || size == 0) return failWith(error, "the file is empty");
    if (size > limit) {
        return failWith(error, "the file has " + std::to_string(size) + " bytes, more than the " +
                                   std::to_string(limit) + " a sound may have");
    }
    if (size > static_cast<std::size_t>(INT32_MAX)) return failWith(error, "the file is too large");
    const auto* data = static_cast<const unsigned char*>(bytes);
    auto read = [data, size](std::size_t offset, unsigned char* out, std::size_t n) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, data + offset, n);
        return true;
    };
    if (const char* problem = waveProblem(read, size)) return failWith(error, problem);
    return true;
}

std::string mixerError() {
    const char* text = Mix_GetError();
    return text && *text ? text : "not a sound format this build can decode";
}

}  // namespace

Mix_Chunk* SoundDecoder::decodeEffect(const void* bytes, std::size_t size, std::string* error) {
    if (!checkBytes(bytes, size, kMaxEffectBytes, error)) return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!source) return failWith(error, SDL_GetError()), nullptr;
    // Closed here: some of SDL_mixer's early refusals do not close what they were handed.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 0);
    if (!chunk) failWith(error, mixerError());
    SDL_RWclose(source);
    return chunk;
}

Mix_Music* SoundDecoder::openMusic(const void* bytes, std::size_t size, std::string* error) {
    if (!checkBytes(bytes, size, static_cast<std::size_t>(INT32_MAX), error)) return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!source) return failWith(error, SDL_GetError()), nullptr;
    Mix_Music* music = Mix_LoadMUS_RW(source, 1);
    if (!music) failWith(error, mixerError());
    return music;
}

Mix_Music* SoundDecoder::openMusicFile(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return failWith(error, "the file cannot be opened"), nullptr;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    auto read = [file](std::size_t offset, unsigned char* out, std::size_t n) {
        return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, n, file) == n;
    };
    const char* problem = size > 0 ? waveProblem(read, static_cast<std::size_t>(size)) : nullptr;
    std::fclose(file);
    if (size <= 0) return failWith(error, "the file is empty"), nullptr;
    if (problem) return failWith(error, problem), nullptr;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) failWith(error, mixerError());
    return music;
}

}  // namespace engine
