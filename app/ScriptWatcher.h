// Notices a change of any script below a folder (inotify), for a game run from
// its source folder with --watch. Linux only; main thread only.
#pragma once

#include <map>
#include <string>

class ScriptWatcher {
public:
    // False, with the reason logged, when the folder cannot be watched.
    bool start(const std::string& folder);
    ~ScriptWatcher();

    // Never blocks. True once since the last call when a ".lua" file below the
    // folder was written, created, moved or removed; `changed` names one.
    bool poll(std::string* changed);

private:
    void watch(const std::string& folder);

    int m_fd = -1;
    std::map<int, std::string> m_folders;  // watch descriptor -> folder
};
