/*
 * Writes lines to a text file it owns from create to close or destruction, and drops them silently
 * while it is closed or failed.
 */
#include "util/CZLogger.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {
constexpr std::size_t kFormatBufferSize = 102400;
}

CZLogger::~CZLogger() {
    close();
}

// Closes an earlier file first and clears the error state, even when path is null.
bool CZLogger::create(const char* path) {
    close();
    m_failed = false;
    if (!path) return false;
    m_file = std::fopen(path, "w");
    return m_file != nullptr;
}

void CZLogger::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

void CZLogger::writeline(const char* text) {
    if (!m_file || m_failed) return;
    if (!text) {
        m_failed = true;
        return;
    }
    std::fputs(text, m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

void CZLogger::writelineformat(const char* format, ...) {
    if (!m_file || m_failed) return;
    if (!format) {
        m_failed = true;
        return;
    }
    // Kept per thread, so the 100 KB are allocated just once on each.
    thread_local std::vector<char> buffer(kFormatBufferSize);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    writeline(buffer.data());
}
