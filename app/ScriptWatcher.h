// Notices a change of a game's scripts (luaScript/) or of what they load (img/,
// font/, sound_ios/, shader/, config/) in its source folder (inotify), for a
// game run from there with --watch. Linux only; main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

class ScriptWatcher {
public:
    // False, with the reason logged, when the folder cannot be watched.
    bool start(const std::string& game);
    ~ScriptWatcher();

    // Never blocks. True once since the last call when a file of those folders
    // was written, moved or removed; `changed` gets each one's name relative to
    // the game's folder ("img/hero.png"), once, in the order seen.
    bool poll(std::vector<std::string>* changed);

    // The folders of the game that are watched: "luaScript" and the assets'.
    static bool isWatchedFolder(const std::string& name);

private:
    void watch(const std::string& folder);
    void watchTree(const std::string& folder);

    int m_fd = -1;
    std::string m_game;
    int m_root = -1;                       // the game's folder itself
    std::map<int, std::string> m_folders;  // watch descriptor -> folder relative to the game
};
