#include "engine/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace {

LogPriority priorityFromEnvironment() {
    const char* value = std::getenv("QEV_LOG_LEVEL");
    if (!value) return LogPriority::Debug;
    static const struct {
        const char* name;
        LogPriority priority;
    } kNames[] = {{"verbose", LogPriority::Verbose}, {"debug", LogPriority::Debug},
                  {"info", LogPriority::Info},       {"warn", LogPriority::Warn},
                  {"error", LogPriority::Error},     {"silent", LogPriority::Silent}};
    for (const auto& entry : kNames) {
        if (std::strcmp(entry.name, value) == 0) return entry.priority;
    }
    return LogPriority::Debug;
}

std::atomic<int>& minimumPriority() {
    static std::atomic<int> minimum{static_cast<int>(priorityFromEnvironment())};
    return minimum;
}

char letterFor(LogPriority priority) {
    switch (priority) {
        case LogPriority::Verbose: return 'V';
        case LogPriority::Debug: return 'D';
        case LogPriority::Info: return 'I';
        case LogPriority::Warn: return 'W';
        case LogPriority::Error: return 'E';
        default: return 'S';
    }
}

void writeLine(LogPriority priority, const char* tag, const char* format, va_list args) {
    if (static_cast<int>(priority) < minimumPriority().load(std::memory_order_relaxed)) return;
    char buffer[4096];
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
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void setLogPriority(LogPriority minimum) {
    minimumPriority().store(static_cast<int>(minimum), std::memory_order_relaxed);
}

LogPriority logPriority() {
    return static_cast<LogPriority>(minimumPriority().load(std::memory_order_relaxed));
}

void platformLog(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(priority, tag, format, args);
    va_end(args);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(LogPriority::Debug, "qev", format, args);
    va_end(args);
}

}  // namespace engine
