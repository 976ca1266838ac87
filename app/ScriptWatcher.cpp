#include "app/ScriptWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"

namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

bool isScript(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
}

}  // namespace

bool ScriptWatcher::start(const std::string& folder) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        engine::logError("watch: cannot watch %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    std::error_code error;
    watch(folder);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error)) watch(it->path().string());
    }
    return !m_folders.empty();
}

ScriptWatcher::~ScriptWatcher() {
    if (m_fd >= 0) close(m_fd);
}

void ScriptWatcher::watch(const std::string& folder) {
    const int descriptor = inotify_add_watch(m_fd, folder.c_str(), kEvents);
    if (descriptor < 0) {
        engine::logWarning("watch: cannot watch %s: %s", folder.c_str(), std::strerror(errno));
        return;
    }
    m_folders[descriptor] = folder;
}

bool ScriptWatcher::poll(std::string* changed) {
    if (m_fd < 0) return false;
    bool any = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = read(m_fd, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? event->name : "";
            const auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end()) continue;
            const std::string path = folder->second + "/" + name;
            // A folder made later holds scripts too.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                watch(path);
                continue;
            }
            if (!isScript(name)) continue;
            any = true;
            if (changed) *changed = path;
        }
    }
    return any;
}
