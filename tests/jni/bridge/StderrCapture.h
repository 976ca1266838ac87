// Collects what is written to file descriptor 2 (the engine's logs, the JVM's
// System.err) between construction and text().
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace testing_support {

class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops capturing; the text written so far.
    std::string text() {
        restore();
        return text_;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, n);
        std::fclose(file_);
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

}  // namespace testing_support
