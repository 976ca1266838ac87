#include "app/ConsoleProgress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "engine/base/Log.h"
#include "update/AutoUpdateController.h"

namespace {

using Clock = std::chrono::steady_clock;

// Redraws closer together than this are skipped (but for the last).
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Piped, a line at least this often while the percentage creeps.
constexpr auto kPlainInterval = std::chrono::seconds(5);

// Guards the state below and every write to stderr made through it.
std::mutex mutex;
bool terminal = false;
bool lineOpen = false;
std::size_t shownLength = 0;
// The transfer shown: its file, the bytes seen last (fewer: a new try), the
// tenth printed last and when.
std::string shownFile;
long long lastReceived = -1;
int lastTenth = -1;
Clock::time_point lastWrite;

void endLineLocked() {
    if (!lineOpen) return;
    std::fputc('\n', stderr);
    lineOpen = false;
    shownLength = 0;
}

void writeConsoleLine(const char* line, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    endLineLocked();
    std::fwrite(line, 1, size, stderr);
}

// Over the line before, padded so that a shorter text leaves nothing behind;
// no escape codes, so a dumb terminal shows it as well.
void redrawLocked(const std::string& text) {
    std::string line = "\r" + text;
    if (text.size() < shownLength) line.append(shownLength - text.size(), ' ');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    lineOpen = true;
    shownLength = text.size();
}

void onDownload(const AutoUpdateController::DownloadProgress& p) {
    const std::string text =
        ConsoleProgress::text(p.file, p.index, p.count, p.received, p.total, p.done);
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    if (p.file != shownFile || p.received < lastReceived) {
        shownFile = p.file;
        lastTenth = -1;
        lastWrite = Clock::time_point();
    }
    lastReceived = p.done ? -1 : p.received;
    if (p.done) shownFile.clear();
    const int tenth =
        p.total > 0 ? static_cast<int>(p.received * 10 / p.total) : static_cast<int>(lastTenth);
    if (terminal) {
        if (!p.done && lineOpen && now - lastWrite < kRedrawInterval) return;
        redrawLocked(text);
        if (p.done) endLineLocked();
    } else {
        if (!p.done && tenth <= lastTenth && now - lastWrite < kPlainInterval) return;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    lastTenth = tenth;
    lastWrite = now;
}

std::string sizeText(long long bytes, long long scale) {
    char text[32];
    if (scale < 1024) {
        std::snprintf(text, sizeof text, "%lld B", bytes);
    } else if (scale < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    }
    return text;
}

// "3.1 of 10.0 MiB": the unit once, the total's.
std::string ofText(long long received, long long total) {
    std::string part = sizeText(received, total);
    part.erase(part.rfind(' '));
    return part + " of " + sizeText(total, total);
}

}  // namespace

void ConsoleProgress::install() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        terminal = ::isatty(STDERR_FILENO) == 1;
    }
    engine::setConsoleWriter(writeConsoleLine);
    AutoUpdateController::setDownloadListener(onDownload);
}

void ConsoleProgress::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    endLineLocked();
}

std::string ConsoleProgress::text(const std::string& file, int index, int count, long long received,
                                  long long total, bool done) {
    std::string line = (done ? "downloaded " : "downloading ") + file;
    if (count > 1) line += " (" + std::to_string(index) + " of " + std::to_string(count) + ")";
    line += "  ";
    if (done || total <= 0) return line + sizeText(received, received);
    const long long percent = received >= total ? 100 : received * 100 / total;
    return line + ofText(received, total) + "  " + std::to_string(percent) + "%";
}
