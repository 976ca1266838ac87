// Runs tests/support/test_http_server.py as a child process on 127.0.0.1 for the
// lifetime of the object. The server ends when this object is destroyed, when the
// test process dies, or after its maximum lifetime, whichever comes first.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

class TestHttpServer {
public:
    struct Options {
        // Served as "/"; empty serves no files.
        std::string root;
        // JSON rules, as described in tests/support/README.md.
        std::string rules = "[]";
        int lifetimeSeconds = 120;
    };

    // Starts the server and waits (boundedly) until it listens; check isRunning().
    explicit TestHttpServer(const Options& options);
    explicit TestHttpServer(const std::string& root) : TestHttpServer(Options{root}) {}
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool isRunning() const { return port_ > 0; }
    // Why the server is not running; empty when it is.
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" without a trailing slash.
    std::string baseUrl() const;
    // baseUrl() followed by the path, which starts with "/".
    std::string url(const std::string& path) const;

    // Replaces the rules; the server reads them before the next request it serves.
    void setRules(const std::string& rulesJson);
    // Releases requests held by rules with "wait_for": name.
    void openGate(const std::string& name);
    // One JSON object a line per request served so far (control requests excepted),
    // written before the server answers.
    std::vector<std::string> requestLog() const;

private:
    void stop();

    std::string workDir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace testing_support
