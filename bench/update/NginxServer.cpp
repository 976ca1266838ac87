/*
 * Runs one nginx child process for as long as the object lives. The constructor checks what it
 * needs, then calls start() until a child answers, and each start() picks a port, writes a
 * configuration, forks and polls. pid_ is the shared state: it is positive only while there is a
 * child to signal and reap, and the retry loop, isRunning() and stop() all go by it.
 */
#include "NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const char* const kNginx = "/usr/sbin/nginx";

// A port nothing listens on now; nginx may still lose it to another process,
// which start() notices and retries.
int freePort() {
    // The port in the zeroed address is 0, which asks the kernel for a free one; getsockname()
    // then reads which it chose. A result of 0 means failure.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

NginxServer::NginxServer(const std::string& root) {
    if (dir_.path().empty()) {
        why_ = "no temporary folder for nginx";
        return;
    }
    if (access(kNginx, X_OK) != 0) {
        why_ = std::string(kNginx) + " is missing (scripts/setup installs nginx-light)";
        return;
    }
    // Each attempt takes a new port, so losing one to another process costs only that attempt.
    for (int attempt = 0; attempt < 5 && !isRunning(); ++attempt) start(root);
}

NginxServer::~NginxServer() {
    stop();
}

std::string NginxServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool NginxServer::start(const std::string& root) {
    port_ = freePort();
    if (port_ == 0) {
        why_ = "no free port on 127.0.0.1";
        return false;
    }
    const std::string dir = dir_.path();
    std::filesystem::create_directories(dir + "/temp");
    const std::string config = dir + "/nginx.conf";
    {
        // The inner block closes the stream, so the whole configuration is on file before nginx is
        // forked to read it.
        std::ofstream out(config, std::ios::trunc);
        // Without daemon and master, the forked process itself serves, so pid_ is the process to
        // signal and to wait for.
        out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
            << "events { worker_connections 64; }\n"
            << "http {\n  access_log off;\n  sendfile on;\n"
            << "  default_type application/octet-stream;\n";
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            out << "  " << kind << "_temp_path " << dir << "/temp/" << kind << ";\n";
        }
        out << "  server { listen 127.0.0.1:" << port_ << "; root " << root << "; }\n}\n";
    }
    const std::string errorLog = dir + "/error.log";
    pid_ = fork();
    if (pid_ == 0) {
        execl(kNginx, "nginx", "-q", "-p", dir.c_str(), "-e", errorLog.c_str(), "-c",
              config.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl() fails; _exit() skips the destructors and stdio buffers copied
        // from the parent, which sees the exit in waitUntilListening().
        _exit(127);
    }
    if (pid_ < 0) {
        why_ = "cannot start nginx";
        return false;
    }
    if (waitUntilListening()) return true;
    stop();
    why_ = "nginx did not listen on port " + std::to_string(port_) + " (see " + errorLog + ")";
    return false;
}

bool NginxServer::waitUntilListening() {
    // Up to 200 polls 25 ms apart, about 5 seconds. The child is checked before the port, because
    // after a lost port another process could be the one answering.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so its number may be reused; -1 keeps stop() from signalling
            // it.
            pid_ = -1;
            return false;
        }
        if (accepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

void NginxServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the exit, so nginx is gone before dir_ is destroyed.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}
