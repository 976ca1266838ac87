// A text log file. Each owner makes its own; lines carry no time stamp and no
// level and are flushed at once. A logger whose file failed to open stays
// usable and writes nothing. Not thread-safe: one owner, one thread at a time.
#pragma once

#include <cstdio>

class CZLogger {
public:
    CZLogger() = default;
    ~CZLogger();
    CZLogger(const CZLogger&) = delete;
    CZLogger& operator=(const CZLogger&) = delete;

    // Opens the file for writing, discarding earlier content.
    bool create(const char* path);
    void close();

    // A null text puts the logger in an error state: nothing more is written.
    void writeline(const char* text);
    // printf-style into a buffer of 102400 bytes; longer output is cut.
    void writelineformat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool isOpen() const { return m_file != nullptr; }
    bool hasFailed() const { return m_failed; }

private:
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};
