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

bool checkBytes(const void* bytes, std::size_t size, std::size_t limit, std::string* error) {
    if (!bytes || size == 0) return failWith(error, "the file is empty");
    if (size > limit) {
        return failWith(error, "the file has " + std::to_string(size) + " bytes, more than the " +
                                   std::to_string(limit) + " a sound may have");
    }
    if (size > static_cast<std::size_t>(INT32_MAX)) return failWith(error, "the file is too large");
    if (SoundDecoder::isCutOffWave(static_cast<const unsigned char*>(bytes), size, size)) {
        return failWith(error, "the WAV file is cut off (shorter than its header says)");
    }
    return true;
}

std::string mixerError() {
    const char* text = Mix_GetError();
    return text && *text ? text : "not a sound format this build can decode";
}

}  // namespace

bool SoundDecoder::isCutOffWave(const unsigned char* head, std::size_t headSize, std::size_t size) {
    if (headSize < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4)) {
        return false;
    }
    const std::size_t declared = static_cast<std::size_t>(head[4]) | (head[5] << 8) |
                                 (head[6] << 16) | (static_cast<std::size_t>(head[7]) << 24);
    return declared + 8 > size;
}

Mix_Chunk* SoundDecoder::decodeEffect(const void* bytes, std::size_t size, std::string* error) {
    if (!checkBytes(bytes, size, kMaxEffectBytes, error)) return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!source) return failWith(error, SDL_GetError()), nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 1);
    if (!chunk) failWith(error, mixerError());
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
    unsigned char head[12];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    if (size <= 0) return failWith(error, "the file is empty"), nullptr;
    if (isCutOffWave(head, got, static_cast<std::size_t>(size))) {
        return failWith(error, "the WAV file is cut off (shorter than its header says)"), nullptr;
    }
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) failWith(error, mixerError());
    return music;
}

}  // namespace engine
