// Real servers on 127.0.0.1 for the update tests, each a child process for the
// lifetime of its object (and killed with the test process):
// - NginxServer: nginx in the foreground with an http block the test gives, such
//   as an `include` of the server block `qevpack release --nginx-conf` wrote.
//   Its access log has one line a request: "URI STATUS BYTES_SENT".
// - CuttingProxy: tests/support/cutting_proxy.py in front of an upstream port,
//   cutting chosen responses after N body bytes and logging the bytes it sent.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// A port nothing listens on right now.
int freeLoopbackPort();

class NginxServer {
public:
    // `http` goes inside nginx's http block as it is; the temp paths, the access
    // log and its format are set here. `work` is the server's own folder.
    NginxServer(const std::string& work, const std::string& http);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Empty once it answers on `port`; waits (boundedly, by tries) for that.
    std::string waitListening(int port);
    const std::string& error() const { return error_; }
    struct Entry {
        std::string uri;
        int status = 0;
        long long bytes = 0;
    };
    std::vector<Entry> accessLog() const;

private:
    std::string work_;
    std::string error_;
    pid_t pid_ = -1;
};

class CuttingProxy {
public:
    explicit CuttingProxy(const std::string& work, int upstreamPort);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // JSON list of {"path", "after", "times"}; read before every request.
    void setCuts(const std::string& json);
    struct Entry {
        std::string path;
        int status = 0;
        long long bytes = 0;
        bool cut = false;
    };
    std::vector<Entry> log() const;

private:
    std::string work_;
    std::string error_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testing_support
