// The engine's console log and the platform log.
//
// The console log carries the engine's tracing; the platform log stands in for
// the Android log: one line per call on stderr, "<level>/<tag>: <text>". Both
// may be called from any thread; each line is written whole.
//
// What reaches stderr is chosen per tag: QEV_LOG="update=debug,jni=warn,info"
// (a bare level sets the default; QEV_LOG_LEVEL is the old spelling of that).
// The default is info, so tracing stays off the console; a log file set with
// setLogFile gets every line, tracing included.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace engine {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6, Silent = 8 };

// The level of every tag that has none of its own.
void setLogPriority(LogPriority minimum);
LogPriority logPriority();
void setTagPriority(const std::string& tag, LogPriority minimum);
// The level lines of `tag` need to reach stderr.
LogPriority tagPriority(const char* tag);

// Every level at once, so a caller can put back exactly what it found.
struct LogLevels {
    LogPriority fallback = LogPriority::Info;
    std::map<std::string, LogPriority> tags;
};
LogLevels logLevels();
// Replaces the default and all per-tag levels; tags not in `levels` lose theirs.
void setLogLevels(const LogLevels& levels);

// False, with `error` naming the first bad item, when `setting` is not a list of
// "level" and "tag=level" items; nothing is changed then.
bool applyLogSetting(const std::string& setting, std::string* error);

// Every line also goes to this file, whatever its level; empty: none. The file
// is appended to; false when it cannot be opened.
bool setLogFile(const std::string& path);

// Writes each console line in place of a plain write to stderr, so that a line
// drawn in place on a terminal (a progress line) is ended before the next line
// lands; called from any thread. Null: the plain write.
using ConsoleWriter = void (*)(const char* line, std::size_t size);
void setConsoleWriter(ConsoleWriter writer);

void platformLog(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Console log: a debug-level line under the tag "qev" (tracing).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tracing under an area's own tag ("update", "jni"), so QEV_LOG can pick it.
void trace(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lines for people under the tag "qev": something was refused or went wrong.
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
