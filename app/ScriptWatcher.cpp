/*
 * Turns inotify events into paths relative to the game's folder. An inotify watch covers one
 * folder, not its subfolders, so the code adds one per folder and maps each descriptor back to its
 * path. After start, poll drains the queued events, adds watches for folders that appear, drops
 * those the kernel has removed and reports the files left over.
 */
#include "app/ScriptWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"

namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

const char* const kFolders[] = {"luaScript", "img", "font", "sound_ios", "shader", "config"};

// The name must be longer than the tail: "a.lua" ends with ".lua" here, but a file named just
// ".lua" does not.
bool endsWith(const std::string& name, const char* tail) {
    const std::size_t length = std::strlen(tail);
    return name.size() > length && name.compare(name.size() - length, length, tail) == 0;
}

// Editors' swap and backup files come and go with every save.
bool isScratch(const std::string& name) {
    return name.empty() || name[0] == '.' || name[0] == '#' || endsWith(name, "~") ||
           endsWith(name, ".swp") || endsWith(name, ".swx");
}

// Without a slash find gives npos, so the whole name comes back; "luaScript/ui/a.lua" gives
// "luaScript".
std::string topFolder(const std::string& relative) {
    return relative.substr(0, relative.find('/'));
}

}  // namespace

bool ScriptWatcher::isWatchedFolder(const std::string& name) {
    return std::find(std::begin(kFolders), std::end(kFolders), name) != std::end(kFolders);
}

bool ScriptWatcher::start(const std::string& game) {
    m_game = game;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        engine::logError("watch: cannot watch %s: %s", game.c_str(), std::strerror(errno));
        return false;
    }
    // The root only for its folders: one made after the start is watched too.
    m_root = inotify_add_watch(m_fd, game.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (m_root < 0) {
        engine::logError("watch: cannot watch %s: %s", game.c_str(), std::strerror(errno));
        return false;
    }
    std::error_code error;
    for (const char* folder : kFolders) {
        if (std::filesystem::is_directory(game + "/" + folder, error)) watchTree(folder);
    }
    return true;
}

ScriptWatcher::~ScriptWatcher() {
    // Closing the inotify descriptor also drops its watches.
    if (m_fd >= 0) close(m_fd);
}

void ScriptWatcher::watch(const std::string& folder) {
    const std::string path = m_game + "/" + folder;
    const int descriptor = inotify_add_watch(m_fd, path.c_str(), kEvents);
    if (descriptor < 0) {
        engine::logWarning("watch: cannot watch %s: %s", path.c_str(), std::strerror(errno));
        return;
    }
    // inotify returns the same descriptor for a folder already watched, so a folder renamed within
    // the tree gets its new path here.
    m_folders[descriptor] = folder;
}

void ScriptWatcher::watchTree(const std::string& folder) {
    watch(folder);
    std::error_code error;
    const std::filesystem::path base(m_game);
    for (auto it = std::filesystem::recursive_directory_iterator(base / folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error)) watch(it->path().lexically_relative(base).string());
    }
}

bool ScriptWatcher::poll(std::vector<std::string>* changed) {
    if (m_fd < 0) return false;
    bool any = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = read(m_fd, buffer, sizeof buffer);
        // The descriptor is non-blocking: an empty queue makes read fail, which ends the loop.
        if (length <= 0) break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in size, as len counts the name with its padding. The offset moves on
            // before any continue below can skip it.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? event->name : "";
            const bool madeFolder =
                (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO));
            if (event->wd == m_root) {
                if (madeFolder && isWatchedFolder(name)) watchTree(name);
                continue;
            }
            const auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end()) continue;
            // The kernel has dropped this watch, for example because the folder was deleted.
            if (event->mask & IN_IGNORED) {
                m_folders.erase(folder);
                continue;
            }
            const std::string path = folder->second + "/" + name;
            if (madeFolder) {
                watchTree(path);
                continue;
            }
            // A folder's own removal is not reported as a change.
            if ((event->mask & IN_ISDIR) || isScratch(name)) continue;
            // A file is created empty and then written: the close after the writing
            // is the change.
            if (event->mask & IN_CREATE) continue;
            // Under luaScript only .lua files count; config/notes.txt is reported,
            // luaScript/notes.txt is not.
            if (topFolder(path) == "luaScript" && !endsWith(name, ".lua")) continue;
            any = true;
            // A null list is allowed: the result still tells that something changed.
            if (changed && std::find(changed->begin(), changed->end(), path) == changed->end()) {
                changed->push_back(path);
            }
        }
    }
    return any;
}
