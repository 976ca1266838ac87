/*
 * Keeps the outcome of a game start as a small text file, one "key value" pair a line, which
 * write() produces and read() parses at a later launch. The two must agree on the keys and the
 * state words.
 */
#include "update/GameStartState.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/base/Log.h"

// A missing file needs no check of its own: no line is read, the version stays empty and the state
// ends as None. Unknown keys are skipped.
GameStartState GameStartState::read(const std::string& writable) {
    GameStartState last;
    std::ifstream in(writable + kFileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space separates, so a reason keeps its own spaces. A line without a space
        // is all key, with an empty value.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "state") {
            last.state = value == "failed" ? Failed : value == "pending" ? Pending : None;
        } else if (key == "version") {
            last.version.fromString(value.c_str());
        } else if (key == "fresh") {
            last.fresh = value == "1";
        } else if (key == "failures") {
            // Text that is no number counts as 0, and so does a negative one.
            last.failures = std::max(0, std::atoi(value.c_str()));
        } else if (key == "reason") {
            last.reason = value;
        }
    }
    if (last.version.empty()) last.state = None;
    return last;
}

bool GameStartState::write(const std::string& writable) const {
    const std::string path = writable + kFileName;
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Any state but Failed is written as "pending".
        out << "state " << (state == Failed ? "failed" : "pending") << "\nversion "
            << version.toString() << "\nfresh " << (fresh ? 1 : 0) << "\nfailures " << failures
            << "\n";
        std::string line = reason;
        // A line break inside the reason would start a new line, which read() could take for
        // another key: "x\nstate failed" is kept as "x state failed".
        for (char& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        if (!line.empty()) out << "reason " << line << "\n";
        // Buffered bytes reach the file only here, so a full disk may not show in the stream
        // before this.
        out.flush();
        if (!out) {
            engine::platformLog(engine::LogPriority::Warn, "update",
                                "%s could not be written: the next launch cannot tell how this "
                                "start went",
                                temporary.c_str());
            return false;
        }
    }
    // The block above has closed the stream, so the complete file takes the old one's place. If
    // the rename fails, the earlier state file stays.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (!error) return true;
    engine::platformLog(engine::LogPriority::Warn, "update", "%s: %s", path.c_str(),
                        error.message().c_str());
    return false;
}

void GameStartState::remove(const std::string& writable) {
    std::error_code error;
    // The error is ignored, and an absent file is none: there may be no state to remove.
    std::filesystem::remove(writable + kFileName, error);
}
