// nginx serving a folder on 127.0.0.1, for the download benchmarks: a server
// that is not the limit of a transfer, unlike the Python test server. It runs
// as a child process in the foreground (no master, one worker) with its
// configuration, logs and temporary files in a folder of its own, and stops
// when this object is destroyed.
#pragma once

#include <sys/types.h>

#include <string>

#include "TempDir.h"

class NginxServer {
public:
    explicit NginxServer(const std::string& root);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // False when nginx is missing or did not start; why() says what happened.
    bool isRunning() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    bool start(const std::string& root);
    bool waitUntilListening();
    void stop();

    testing_support::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string why_;
};
