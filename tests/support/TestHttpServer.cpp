/*
 * Runs the Python HTTP server as a child and talks to it through files in a private work folder:
 * port, rules, gates and request log. The constructor prepares the folder and arguments, forks,
 * then polls until the port file is complete or the child has exited. port_ is above zero only
 * after a successful start, while pid_ is -1 whenever there is no child left to reap. The
 * destructor stops the child before it deletes the folder.
 */
#include "TestHttpServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

const char kPython[] = "/usr/bin/python3";
const int kStartAttempts = 500;  // of 20 ms: ten seconds
const int kStopAttempts = 100;   // of 20 ms after SIGTERM, then SIGKILL

void writeAtomically(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    {
        // The inner block closes and flushes the stream before the rename, so a reader never sees
        // the new name with part of the text.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::filesystem::rename(temporary, path);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TestHttpServer::TestHttpServer(const Options& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qev-http-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make a work folder";
        return;
    }
    workDir_ = pattern;
    std::filesystem::create_directories(workDir_ + "/gates");
    writeAtomically(workDir_ + "/rules.json", options.rules);

    std::vector<std::string> args = {kPython,        QEV_TEST_HTTP_SERVER,
                                     "--port-file",  workDir_ + "/port",
                                     "--rules",      workDir_ + "/rules.json",
                                     "--gates",      workDir_ + "/gates",
                                     "--log",        workDir_ + "/requests.jsonl",
                                     "--lifetime",   std::to_string(options.lifetimeSeconds),
                                     "--parent-pid", std::to_string(::getpid())};
    if (!options.root.empty()) {
        args.push_back("--root");
        args.push_back(options.root);
    }
    // execv wants writable char pointers ending in a null. They point into args, which must not
    // change from here on, and building them before the fork leaves the child little to do.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        return;
    }
    if (pid_ == 0) {
        // Dies with the test even if the test is killed before it can clean up.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent pid shows this, and the child leaves.
        if (::getppid() != parent) ::_exit(1);
        // Only standard output is silenced; the server's error messages still reach the test's
        // stderr.
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, STDOUT_FILENO);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }

    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        int status = 0;
        // A child that ends early is noticed at once instead of after ten seconds. It is reaped
        // here, so pid_ is cleared to keep stop() from signalling a number the system may reuse.
        // The status is the raw wait value: exit code 127 from a failed exec shows as 32512.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the server exited at start with status " + std::to_string(status);
            return;
        }
        std::string text = readWhole(workDir_ + "/port");
        // The line end proves the number is whole; without this check, "80" read out of a
        // half-written "8080" would pass as a port.
        if (!text.empty() && text.back() == '\n') {
            port_ = std::atoi(text.c_str());
            if (port_ > 0) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "the server did not start listening";
    stop();
}

TestHttpServer::~TestHttpServer() {
    stop();
    std::error_code ignored;
    if (!workDir_.empty()) std::filesystem::remove_all(workDir_, ignored);
}

// Can be called again without effect, as pid_ is -1 after the first time. port_ is cleared first,
// so isRunning() turns false even when there was no child, and error_ keeps its text.
void TestHttpServer::stop() {
    port_ = 0;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string TestHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string TestHttpServer::url(const std::string& path) const {
    return baseUrl() + path;
}

void TestHttpServer::setRules(const std::string& rulesJson) {
    writeAtomically(workDir_ + "/rules.json", rulesJson);
}

// The gate is an empty file whose name carries the message; it stays in place until the work
// folder is removed.
void TestHttpServer::openGate(const std::string& name) {
    std::ofstream(workDir_ + "/gates/" + name).close();
}

std::vector<std::string> TestHttpServer::requestLog() const {
    std::vector<std::string> lines;
    std::string text = readWhole(workDir_ + "/requests.jsonl");
    // A line still being written has no line end yet.
    std::size_t start = 0;
    // Text after the last line end is left for a later call, and blank lines are dropped:
    // "a\n\nb\nc" gives "a" and "b".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace testing_support
