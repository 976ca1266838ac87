// The progress of a long qevpack run, on stderr: on a terminal one line redrawn
// in place ("qevpack: create  1234 of 10000 files  12.3 of 33.0 MiB  37%"),
// piped a plain line at each tenth or every 5 s, and the last one. Shown only
// for a run of over 1000 files or 64 MiB, or once it has taken a second. While
// a run is in scope the log ends an open line before its own, and so does the
// end of the scope, so an error that follows starts a line of its own. One run
// at a time; one thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class Progress {
public:
    // `what` leads the line; `files` and `bytes` are the run's whole work.
    Progress(std::string what, std::size_t files, uint64_t bytes);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The step in the line's lead ("release 1.0.0.0 -> 1.0.0.1 (1 of 2)").
    void setStep(const std::string& step);
    // One more file of `bytes` done.
    void advance(uint64_t bytes);
    // All done: the last line, when any was shown.
    void finish();

    // The run in scope, or null: helpers deep in a command report through it.
    static Progress* current();
    // Helpers' shorthand: advance the run in scope, if any.
    static void fileDone(uint64_t bytes);

private:
    std::string text() const;
    void show(bool last);

    std::string m_what;
    std::string m_step;
    std::size_t m_files = 0;
    uint64_t m_bytes = 0;
    std::size_t m_doneFiles = 0;
    uint64_t m_doneBytes = 0;
    bool m_large = false;
    bool m_terminal = false;
    bool m_shown = false;
    int m_lastTenth = -1;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastShown;
    Progress* m_outer = nullptr;
};
