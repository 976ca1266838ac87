// The engine's console log and the platform log.
//
// The console log carries progress lines; the platform log stands in for the
// Android log: one line per call on stderr, "<level>/<tag>: <text>". Both may be
// called from any thread; each line is written whole.
#pragma once

namespace engine {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6, Silent = 8 };

// Lines below this priority are dropped; the default is Debug, or the value of
// QEV_LOG_LEVEL (verbose, debug, info, warn, error, silent) when it is set.
void setLogPriority(LogPriority minimum);
LogPriority logPriority();

void platformLog(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Console log: a debug-level line under the tag "qev".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
