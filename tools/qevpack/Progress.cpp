/*
 * Counts the work a run has done and draws it on stderr, seldom enough not to slow the run or
 * flood a log. Each advance() adds to the counts and asks show() whether a line is due; show()
 * gets its wording from text(). File-level state holds the current run and the open terminal line,
 * so the static helpers and the log hook can reach both without being handed an object. finish()
 * comes after the last advance(), as show() leaves a piped run's closing line to it.
 */
#include "Progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "engine/base/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both limits are exclusive: a run of exactly 1000 files still has to last a second before it
// shows.
constexpr std::size_t kLargeFiles = 1000;
constexpr uint64_t kLargeBytes = 64ull * 1024 * 1024;
constexpr auto kNoticeable = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(5);

// Not owned: the constructor sets it and the destructor puts back the outer run, so nested runs
// must end in reverse order.
Progress* running = nullptr;
// The terminal line drawn in place and still open, and its length.
bool lineOpen = false;
std::size_t shownLength = 0;

void endLine() {
    if (!lineOpen) return;
    std::fputc('\n', stderr);
    lineOpen = false;
    shownLength = 0;
}

void writeConsoleLine(const char* line, std::size_t size) {
    endLine();
    std::fwrite(line, 1, size, stderr);
}

// `scale` picks the unit, not `bytes`: text() passes the whole for both figures, so 512 KiB of 33
// MiB reads "0.5 of 33.0 MiB".
std::string sizeText(uint64_t bytes, uint64_t scale) {
    char text[32];
    if (scale < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
    }
    return text;
}

}  // namespace

Progress::Progress(std::string what, std::size_t files, uint64_t bytes)
    : m_what(std::move(what)),
      m_files(files),
      m_bytes(bytes),
      m_large(files > kLargeFiles || bytes > kLargeBytes),
      m_terminal(::isatty(STDERR_FILENO) == 1),
      m_start(Clock::now()),
      m_outer(running) {
    running = this;
    engine::setConsoleWriter(writeConsoleLine);
}

Progress::~Progress() {
    endLine();
    running = m_outer;
    // The log hook stays while an outer run is still in scope.
    if (!running) engine::setConsoleWriter(nullptr);
}

void Progress::setStep(const std::string& step) {
    m_step = step;
}

void Progress::advance(uint64_t bytes) {
    ++m_doneFiles;
    m_doneBytes += bytes;
    show(false);
}

void Progress::finish() {
    if (m_shown) show(true);
    endLine();
}

Progress* Progress::current() {
    return running;
}

void Progress::fileDone(uint64_t bytes) {
    if (running) running->advance(bytes);
}

std::string Progress::text() const {
    std::string line = "qevpack: " + m_what + (m_step.empty() ? "" : " " + m_step) + "  " +
                       std::to_string(m_doneFiles) + " of " + std::to_string(m_files) + " files";
    uint64_t percent = 100;
    if (m_bytes > 0) {
        std::string done = sizeText(m_doneBytes, m_bytes);
        done.erase(done.rfind(' '));
        line += "  " + done + " of " + sizeText(m_bytes, m_bytes);
        // Rounds down, so 12.3 of 33.0 MiB gives 37% and 100% waits for the last byte. Past the
        // total it stays at 100 instead of climbing on.
        if (m_doneBytes < m_bytes) percent = m_doneBytes * 100 / m_bytes;
    } else if (m_doneFiles < m_files) {
        percent = m_doneFiles * 100 / m_files;
    }
    return line + "  " + std::to_string(percent) + "%";
}

void Progress::show(bool last) {
    const Clock::time_point now = Clock::now();
    if (!m_large && now - m_start < kNoticeable && !m_shown) return;
    const uint64_t done = m_bytes > 0 ? m_doneBytes : m_doneFiles;
    const uint64_t whole = m_bytes > 0 ? m_bytes : m_files;
    // Tenths are whole steps from 0 to 10; a run with no work counts as complete, which also
    // avoids dividing by zero.
    const int tenth = whole > 0 ? static_cast<int>(done * 10 / whole) : 10;
    if (!last) {
        if (m_terminal && m_shown && now - m_lastShown < kRedrawInterval) return;
        // m_lastTenth starts at -1, so the first line passes even at tenth 0. After a line at 37%
        // (tenth 3) the next comes at 40%, or after the interval if that is sooner.
        if (!m_terminal && tenth <= m_lastTenth && now - m_lastShown < kPlainInterval) return;
        // The last line is finish()'s, once the run's writing is done too.
        if (!m_terminal && done >= whole) return;
    }
    const std::string line = text();
    if (m_terminal) {
        std::string drawn = "\r" + line;
        // Blanks cover the tail of a longer line before it: 66 characters over 70 get 4 spaces.
        if (line.size() < shownLength) drawn.append(shownLength - line.size(), ' ');
        std::fwrite(drawn.data(), 1, drawn.size(), stderr);
        std::fflush(stderr);
        lineOpen = true;
        shownLength = line.size();
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    m_shown = true;
    m_lastTenth = tenth;
    m_lastShown = now;
}
