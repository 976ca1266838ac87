/*
 * Plays one piece of music and a number of effects through SDL_mixer. The device is opened by the
 * first request to play or preload, and a failure is remembered until end. A sound is looked for
 * as a file first and then through the data source; decoded effects stay in effects_ for the next
 * time. Callers hold an effect by an id, which channelIds_ ties to a mixer channel. Pausing for
 * the background notes what it paused itself, so that the return resumes just that.
 */
#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/audio/SoundDecoder.h"
#include "engine/base/Data.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
// About 23 ms a buffer: short enough for a tap's sound, long enough not to starve.
constexpr int kBufferFrames = 1024;
constexpr int kFirstMixChannels = 32;
constexpr int kMostMixChannels = 256;

int mixerVolume(float volume) {
    // Adding a half rounds to the nearest step: with a maximum of 128, 0.3 gives 38.4 and so 38.
    return static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f);
}

float clampVolume(float volume) {
    // NaN is the one value unequal to itself; it becomes full volume here, where the min and max
    // would turn it into 0.
    return volume != volume ? 1.0f : std::min(1.0f, std::max(0.0f, volume));
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    // Not deleted at exit, so closing the device is left to end.
    static AudioEngine* instance = new AudioEngine();
    return instance;
}

void AudioEngine::setDataSource(DataSource source) {
    dataSource_ = std::move(source);
}

void AudioEngine::setSilentDevice(bool silent) {
    // Read when the device is opened; a device that is already open stays as it is.
    silent_ = silent;
}

bool AudioEngine::openDevice() {
    if (open_) return true;
    // Spares a new attempt and a new warning with each sound; end clears the flag.
    if (failed_) return false;
    // A hint, so that SDL_AUDIODRIVER set by whoever started us still wins.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, silent_ ? "dummy" : nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        platformLog(LogPriority::Warn, "audio", "no sound device (%s); the game runs silent",
                    SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kChannels, kBufferFrames) != 0) {
        failed_ = true;
        platformLog(LogPriority::Warn, "audio",
                    "the sound device cannot be opened (%s); the game runs silent", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL_mixer marks a paused channel with the tick of the pause, and a tick of
    // 0 reads as "not paused": a pause in SDL's first millisecond would be lost.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    open_ = true;
    // One slot for each mixer channel, with the channel number as index; 0 means no sound has been
    // given to it yet.
    channelIds_.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstMixChannels)), 0);
    // Volumes set before the device was open were just stored, so they are applied now.
    Mix_Volume(-1, mixerVolume(effectsVolume_));
    Mix_VolumeMusic(mixerVolume(musicVolume_));
    return true;
}

// On success a file on disk gives its path in fullPath, while a sound from the data source leaves
// fullPath empty and fills bytes. Callers tell the two apart by fullPath.empty().
bool AudioEngine::locate(const char* path, std::string& fullPath, std::string& bytes) const {
    if (!path || !*path) {
        platformLog(LogPriority::Warn, "audio",
                    "a sound was asked for with no name; nothing plays");
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string found = files->fullPathForFilename(path);
    if (files->isFileExist(found)) {
        fullPath = found;
        return true;
    }
    fullPath.clear();
    if (dataSource_ && dataSource_(path, bytes)) return true;
    platformLog(LogPriority::Warn, "audio",
                "cannot find the sound '%s' (looked in the search paths, the app's folder and the "
                "archive); nothing plays",
                path);
    return false;
}

bool AudioEngine::playMusic(const char* path, bool loop) {
    if (!openDevice()) return false;
    // The old music goes before locate writes to musicBytes_, which it may still be playing from.
    // A request that fails after this point therefore leaves no music playing.
    freeMusic();
    std::string fullPath, error;
    if (!locate(path, fullPath, musicBytes_)) return false;
    music_ = fullPath.empty()
                 ? SoundDecoder::openMusic(musicBytes_.data(), musicBytes_.size(), &error)
                 : SoundDecoder::openMusicFile(fullPath, &error);
    if (!music_) {
        platformLog(LogPriority::Warn, "audio", "cannot play the music '%s': %s; nothing plays",
                    path, error.c_str());
        musicBytes_.clear();
        return false;
    }
    Mix_VolumeMusic(mixerVolume(musicVolume_));
    // Here the count is the number of times played, so 1 means once; for Mix_PlayChannel it is the
    // number of extra rounds, and 0 means once.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        platformLog(LogPriority::Warn, "audio", "cannot play the music '%s': %s; nothing plays",
                    path, Mix_GetError());
        freeMusic();
        return false;
    }
    return true;
}

void AudioEngine::freeMusic() {
    musicPausedForBackground_ = false;
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    // Cleared after the music is freed, because music opened from memory was given a pointer into
    // these bytes.
    musicBytes_.clear();
}

void AudioEngine::stopMusic() {
    if (open_) freeMusic();
}

void AudioEngine::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void AudioEngine::resumeMusic() {
    if (!open_) return;
    // Otherwise a later resumeFromBackground would also undo a pause the game made after this
    // call.
    musicPausedForBackground_ = false;
    Mix_ResumeMusic();
}

bool AudioEngine::isMusicPlaying() const {
    // Paused music still counts as playing for SDL_mixer, so both tests are needed.
    return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void AudioEngine::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    if (open_) Mix_VolumeMusic(mixerVolume(musicVolume_));
}

Mix_Chunk* AudioEngine::effectFor(const char* path) {
    if (!openDevice()) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (path && *path) {
        // Found before, in the same place: no lookup of the archive's bytes.
        const std::string found = files->fullPathForFilename(path);
        // The prefix keeps sounds from the data source apart from files on disk. The key is built
        // the same way where the effect is stored below and in unloadEffect; change the three
        // together.
        const std::string key = files->isFileExist(found) ? found : std::string("archive:") + path;
        auto cached = effects_.find(key);
        if (cached != effects_.end()) return cached->second;
    }
    std::string fullPath, bytes, error;
    // A null or empty path skips the cache and ends here, where locate logs it.
    if (!locate(path, fullPath, bytes)) return nullptr;
    Mix_Chunk* chunk = nullptr;
    if (fullPath.empty()) {
        chunk = SoundDecoder::decodeEffect(bytes.data(), bytes.size(), &error);
    } else {
        Data data = files->getFileData(fullPath, "rb");
        chunk = SoundDecoder::decodeEffect(data.bytes(), data.size(), &error);
    }
    if (!chunk) {
        platformLog(LogPriority::Warn, "audio", "cannot decode the sound '%s': %s; nothing plays",
                    path, error.c_str());
        return nullptr;
    }
    effects_[fullPath.empty() ? std::string("archive:") + path : fullPath] = chunk;
    return chunk;
}

unsigned int AudioEngine::playEffect(const char* path, bool loop) {
    Mix_Chunk* chunk = effectFor(path);
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // With every channel busy the number is doubled, 32 to 64, 128 and at most 256, and the sound
    // is tried once more. At 256 it is given up with a warning and the id 0.
    if (channel < 0 && static_cast<int>(channelIds_.size()) < kMostMixChannels) {
        const int more = std::min(kMostMixChannels, static_cast<int>(channelIds_.size()) * 2);
        // Sized by what the mixer really granted, so the index still matches the channel numbers.
        channelIds_.resize(static_cast<std::size_t>(Mix_AllocateChannels(more)), 0);
        // The added channels do not know the effects volume yet.
        Mix_Volume(-1, mixerVolume(effectsVolume_));
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0) {
        platformLog(LogPriority::Warn, "audio", "cannot play the sound '%s': %s; nothing plays",
                    path, Mix_GetError());
        return 0;
    }
    const unsigned int id = nextId_++;
    // After the counter wraps, 0 is skipped, since it stands for "nothing plays".
    if (nextId_ == 0) nextId_ = 1;
    channelIds_[static_cast<std::size_t>(channel)] = id;
    // The channel may have been noted for a sound that has since ended; left in the set, it would
    // make the return from the background resume this new sound even if the game had paused it.
    channelsPausedForBackground_.erase(channel);
    return id;
}

int AudioEngine::channelOf(unsigned int id) const {
    if (!open_ || id == 0) return -1;
    for (std::size_t channel = 0; channel < channelIds_.size(); ++channel) {
        if (channelIds_[channel] == id) {
            // A slot keeps its id after the sound has ended, so the mixer is asked as well. A
            // paused channel still counts as playing and can be found; once a channel is reused,
            // its old id no longer matches.
            return Mix_Playing(static_cast<int>(channel)) ? static_cast<int>(channel) : -1;
        }
    }
    return -1;
}

void AudioEngine::pauseEffect(unsigned int id) {
    const int channel = channelOf(id);
    if (channel >= 0) Mix_Pause(channel);
}

void AudioEngine::resumeEffect(unsigned int id) {
    const int channel = channelOf(id);
    if (channel < 0) return;
    channelsPausedForBackground_.erase(channel);
    Mix_Resume(channel);
}

void AudioEngine::stopEffect(unsigned int id) {
    const int channel = channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void AudioEngine::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void AudioEngine::resumeAllEffects() {
    if (!open_) return;
    // The notes are dropped so that a later return from the background does not resume effects
    // paused again in the meantime.
    channelsPausedForBackground_.clear();
    Mix_Resume(-1);
}

void AudioEngine::stopAllEffects() {
    if (!open_) return;
    channelsPausedForBackground_.clear();
    Mix_HaltChannel(-1);
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    if (open_) Mix_Volume(-1, mixerVolume(effectsVolume_));
}

void AudioEngine::preloadEffect(const char* path) {
    effectFor(path);
}

void AudioEngine::unloadEffect(const char* path) {
    if (!open_ || !path || !*path) return;
    FileUtils* files = FileUtils::getInstance();
    const std::string found = files->fullPathForFilename(path);
    const std::string key = files->isFileExist(found) ? found : std::string("archive:") + path;
    auto cached = effects_.find(key);
    if (cached == effects_.end()) return;
    // Halts the channels that play it.
    Mix_FreeChunk(cached->second);
    effects_.erase(cached);
}

void AudioEngine::pauseForBackground() {
    if (!open_) return;
    // Music or effects the game had already paused are not noted, and so stay paused on return.
    if (Mix_PlayingMusic() && !Mix_PausedMusic()) {
        Mix_PauseMusic();
        musicPausedForBackground_ = true;
    }
    for (std::size_t channel = 0; channel < channelIds_.size(); ++channel) {
        const int c = static_cast<int>(channel);
        if (Mix_Playing(c) && !Mix_Paused(c)) {
            Mix_Pause(c);
            channelsPausedForBackground_.insert(c);
        }
    }
}

void AudioEngine::resumeFromBackground() {
    if (!open_) return;
    if (musicPausedForBackground_) Mix_ResumeMusic();
    musicPausedForBackground_ = false;
    for (int channel : channelsPausedForBackground_) Mix_Resume(channel);
    channelsPausedForBackground_.clear();
}

void AudioEngine::end() {
    if (open_) {
        // Music and chunks are freed while the mixer is still open, and the audio subsystem is
        // shut down last.
        freeMusic();
        Mix_HaltChannel(-1);
        for (auto& effect : effects_) Mix_FreeChunk(effect.second);
        effects_.clear();
        channelIds_.clear();
        channelsPausedForBackground_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    open_ = false;
    // Lets the next request try the device again. The volumes and the data source are kept and
    // serve the newly opened device.
    failed_ = false;
}

}  // namespace engine
