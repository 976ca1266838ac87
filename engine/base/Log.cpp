/*
 * Formats printf-style calls into single lines and sends each to the console, a log file, both or
 * neither. The public logging calls funnel into writeLine, which checks the tag's minimum level
 * and looks for an open file before it formats anything. One mutex guards the tag table and the
 * file handle; the default level, the console writer and a shortcut flag are atomics. The
 * environment is read once, before the first line is filtered. The mutex is not recursive, so
 * helpers that lock it must be called before it is taken.
 */
#include "engine/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace engine {
namespace {

struct Settings {
    // Guards both tags and file. The FILE pointer may be used only while this is held, since
    // setLogFile can close it.
    std::mutex mutex;
    std::map<std::string, int> tags;
    std::FILE* file = nullptr;
};

Settings& settings() {
    static Settings* instance = new Settings();  // outlives threads still logging at exit
    return *instance;
}

std::atomic<int>& defaultPriority() {
    static std::atomic<int> minimum{static_cast<int>(LogPriority::Info)};
    return minimum;
}

// Lets the common case (no per-tag level, no file) skip the lock.
std::atomic<bool>& hasTagsOrFile() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<ConsoleWriter>& consoleWriter() {
    static std::atomic<ConsoleWriter> writer{nullptr};
    return writer;
}

bool priorityNamed(const std::string& name, LogPriority* priority) {
    static const struct {
        const char* name;
        LogPriority priority;
    } kNames[] = {{"verbose", LogPriority::Verbose}, {"debug", LogPriority::Debug},
                  {"info", LogPriority::Info},       {"warn", LogPriority::Warn},
                  {"error", LogPriority::Error},     {"silent", LogPriority::Silent}};
    for (const auto& entry : kNames) {
        if (name == entry.name) {
            *priority = entry.priority;
            return true;
        }
    }
    return false;
}

// Runs inside call_once, so nothing reached from here may call ensureEnvironment: a second entry
// on the same thread would deadlock. Refusals therefore go straight to stderr, as logWarning would
// enter it again.
void readEnvironment() {
    std::string error;
    if (const char* level = std::getenv("QEV_LOG_LEVEL")) {
        if (!applyLogSetting(level, &error)) {
            std::fprintf(stderr, "W/qev: QEV_LOG_LEVEL: %s\n", error.c_str());
        }
    }
    // Applied second, so a bare level here overrides the one from QEV_LOG_LEVEL.
    if (const char* setting = std::getenv("QEV_LOG")) {
        if (!applyLogSetting(setting, &error))
            std::fprintf(stderr, "W/qev: QEV_LOG: %s\n", error.c_str());
    }
}

void ensureEnvironment() {
    static std::once_flag once;
    std::call_once(once, readEnvironment);
}

char letterFor(LogPriority priority) {
    switch (priority) {
        case LogPriority::Verbose:
            return 'V';
        case LogPriority::Debug:
            return 'D';
        case LogPriority::Info:
            return 'I';
        case LogPriority::Warn:
            return 'W';
        case LogPriority::Error:
            return 'E';
        default:
            return 'S';
    }
}

void writeLine(LogPriority priority, const char* tag, const char* format, va_list args) {
    ensureEnvironment();
    // tagPriority locks the mutex itself, so it must return before the lock below is taken. A
    // minimum of Silent (8) is above Error (6) and keeps error lines off the console.
    const bool toConsole = static_cast<int>(priority) >= static_cast<int>(tagPriority(tag));
    std::FILE* file = nullptr;
    if (hasTagsOrFile().load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(settings().mutex);
        file = settings().file;
    }
    if (!toConsole && !file) return;
    char buffer[4096];
    // Text beyond 4095 bytes is cut off. This call uses up args, so the one buffer serves both
    // outputs.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string line;
    line.reserve(std::strlen(buffer) + std::strlen(tag) + 4);
    line += letterFor(priority);
    line += '/';
    line += tag;
    line += ": ";
    line += buffer;
    if (line.empty() || line.back() != '\n') line += '\n';
    // One fwrite per line so that lines from several threads do not interleave.
    if (toConsole) {
        // Loaded once, so a writer swapped out meanwhile cannot turn null between the test and the
        // call.
        if (ConsoleWriter writer = consoleWriter().load(std::memory_order_acquire)) {
            writer(line.data(), line.size());
        } else {
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }
    if (file) {
        std::lock_guard<std::mutex> lock(settings().mutex);
        // Read again under the lock: setLogFile may have closed or replaced the file since the
        // first look, so the earlier pointer serves only as a hint.
        if (settings().file) {
            std::fwrite(line.data(), 1, line.size(), settings().file);
            std::fflush(settings().file);
        }
    }
}

}  // namespace

void setConsoleWriter(ConsoleWriter writer) {
    consoleWriter().store(writer, std::memory_order_release);
}

void setLogPriority(LogPriority minimum) {
    // The environment goes first; read later, it could overwrite the level set here.
    ensureEnvironment();
    defaultPriority().store(static_cast<int>(minimum), std::memory_order_relaxed);
}

LogPriority logPriority() {
    ensureEnvironment();
    return static_cast<LogPriority>(defaultPriority().load(std::memory_order_relaxed));
}

// Reached from readEnvironment through applyLogSetting, so it must not call ensureEnvironment.
void setTagPriority(const std::string& tag, LogPriority minimum) {
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().tags[tag] = static_cast<int>(minimum);
    hasTagsOrFile().store(true, std::memory_order_release);
}

LogPriority tagPriority(const char* tag) {
    ensureEnvironment();
    if (tag && hasTagsOrFile().load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(settings().mutex);
        auto found = settings().tags.find(tag);
        if (found != settings().tags.end()) return static_cast<LogPriority>(found->second);
    }
    return static_cast<LogPriority>(defaultPriority().load(std::memory_order_relaxed));
}

LogLevels logLevels() {
    LogLevels levels;
    // Called before the lock, because it may read the environment, which locks the same mutex in
    // setTagPriority.
    levels.fallback = logPriority();
    std::lock_guard<std::mutex> lock(settings().mutex);
    for (const auto& [tag, priority] : settings().tags)
        levels.tags[tag] = static_cast<LogPriority>(priority);
    return levels;
}

void setLogLevels(const LogLevels& levels) {
    setLogPriority(levels.fallback);
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().tags.clear();
    for (const auto& [tag, priority] : levels.tags)
        settings().tags[tag] = static_cast<int>(priority);
    if (!levels.tags.empty()) hasTagsOrFile().store(true, std::memory_order_release);
}

bool applyLogSetting(const std::string& setting, std::string* error) {
    std::map<std::string, LogPriority> tags;
    bool hasDefault = false;
    LogPriority fallback = LogPriority::Info;
    size_t start = 0;
    // For "jni=warn,info" (13 characters) the first comma is at 8, giving "jni=warn" and start 9;
    // the next search finds none, so the item runs to 13, start becomes 14 and the loop ends.
    // Empty items, as in "debug,,jni=warn", are skipped.
    while (start <= setting.size()) {
        size_t comma = setting.find(',', start);
        if (comma == std::string::npos) comma = setting.size();
        const std::string item = setting.substr(start, comma - start);
        start = comma + 1;
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        const std::string tag = equals == std::string::npos ? "" : item.substr(0, equals);
        const std::string level = equals == std::string::npos ? item : item.substr(equals + 1);
        LogPriority priority;
        // A bare level passes with an empty tag; "=warn" is refused because it has an equals sign
        // but no tag.
        if (!priorityNamed(level, &priority) || (equals != std::string::npos && tag.empty())) {
            if (error) {
                *error = "'" + item +
                         "' is not LEVEL or TAG=LEVEL (levels: verbose, debug, info, warn, "
                         "error, silent)";
            }
            return false;
        }
        if (tag.empty() || tag == "*") {
            hasDefault = true;
            fallback = priority;
        } else {
            tags[tag] = priority;
        }
    }
    // Reached only when every item parsed, so a bad setting changes nothing. The store is direct
    // because setLogPriority would enter ensureEnvironment again while the environment is being
    // read.
    if (hasDefault) defaultPriority().store(static_cast<int>(fallback), std::memory_order_relaxed);
    for (const auto& [tag, priority] : tags) setTagPriority(tag, priority);
    return true;
}

bool setLogFile(const std::string& path) {
    std::FILE* opened = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    std::lock_guard<std::mutex> lock(settings().mutex);
    // The old file is closed even if the new one failed to open, which leaves no log file.
    if (settings().file) std::fclose(settings().file);
    settings().file = opened;
    if (opened) hasTagsOrFile().store(true, std::memory_order_release);
    return path.empty() || opened;
}

void platformLog(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(priority, tag ? tag : "", format, args);
    va_end(args);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(LogPriority::Debug, "qev", format, args);
    va_end(args);
}

void trace(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(LogPriority::Debug, tag ? tag : "", format, args);
    va_end(args);
}

void logWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(LogPriority::Warn, "qev", format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(LogPriority::Error, "qev", format, args);
    va_end(args);
}

}  // namespace engine
