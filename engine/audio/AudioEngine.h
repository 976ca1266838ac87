// The game's sound: one music stream and many effects mixed over it, on
// SDL_mixer. A name is looked up as the file utilities look it up (the search
// paths first, so an update's copy in the document folder wins over the app's),
// then in the data source (the main archive). Effects are decoded once and kept
// until unloaded or the end; music streams from its file.
//
// The device opens on the first call that needs it. When it cannot be opened
// the game runs silent: one warning, and every call is a quiet no-op until
// end(). A sound that is missing or cannot be decoded is a warning naming it,
// and nothing plays. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class AudioEngine {
public:
    // Created on first use, never destroyed.
    static AudioEngine* getInstance();

    // The bytes of a sound that no folder holds; false when it has none. Empty: none.
    using DataSource = std::function<bool(const std::string& name, std::string& bytes)>;
    void setDataSource(DataSource source);

    // Plays into SDL's dummy driver: everything decodes and runs, nothing is
    // heard. SDL_AUDIODRIVER in the environment still wins. Takes effect when
    // the device next opens.
    void setSilentDevice(bool silent);
    bool isDeviceOpen() const { return open_; }

    // Replaces the music that plays. False when nothing plays.
    bool playMusic(const char* path, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // Playing and not paused.
    bool isMusicPlaying() const;
    // 0 to 1, clamped; kept across end().
    void setMusicVolume(float volume);
    float getMusicVolume() const { return musicVolume_; }

    // An id for the other effect calls, counting up from 1; 0 when nothing
    // plays. An id whose effect has ended is ignored.
    unsigned int playEffect(const char* path, bool loop);
    void pauseEffect(unsigned int id);
    void resumeEffect(unsigned int id);
    void stopEffect(unsigned int id);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    // Decodes now, so that the first play does not. Unloading stops the
    // effect where it plays.
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

    // The app went to the background: pauses what plays. Coming back resumes
    // only that, not what the game had paused itself.
    void pauseForBackground();
    void resumeFromBackground();

    // Stops everything, frees the sounds and closes the device. A later call
    // opens it again.
    void end();

private:
    AudioEngine() = default;
    bool openDevice();
    // The decoded effect of `path`, cached; null after a warning.
    Mix_Chunk* effectFor(const char* path);
    // Where `path` is found: a file's full path, or empty with `bytes` filled
    // from the data source. False after a warning that names it.
    bool locate(const char* path, std::string& fullPath, std::string& bytes) const;
    int channelOf(unsigned int id) const;
    void freeMusic();

    DataSource dataSource_;
    bool silent_ = false;
    bool open_ = false;
    bool failed_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;

    Mix_Music* music_ = nullptr;
    // The music's bytes when it came from the data source; SDL_mixer reads them as it plays.
    std::string musicBytes_;
    bool musicPausedForBackground_ = false;

    // By where they were found, so that an update's new copy is decoded afresh.
    std::map<std::string, Mix_Chunk*> effects_;
    // The id each channel plays; a channel reused for another play changes it.
    std::vector<unsigned int> channelIds_;
    std::set<int> channelsPausedForBackground_;
    unsigned int nextId_ = 1;
};

}  // namespace engine
