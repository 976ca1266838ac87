/*
 * Starts nginx and a Python proxy as child processes and reads back what they logged. Both
 * constructors write their input files into the work folder before forking, then exec the server
 * in the child. Readiness is found by polling: a connect for nginx, a port file for the proxy.
 * Failures are kept as text in error_ rather than thrown, and both destructors end the child
 * through stopChild.
 */
#include "LoopbackServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <json/json.h>

#include "TempDir.h"

namespace testing_support {
namespace {

bool listening(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// Asks with SIGTERM, polls for about two seconds (200 tries of 10 ms), then uses SIGKILL and a
// blocking wait, so no zombie is left. The guard matters because kill() takes 0 and negative
// numbers as process groups, and -1 is what a failed fork leaves.
void stopChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A file that does not exist yet gives an empty list, so a log can be read before the first
// request.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

}  // namespace

// sin_port stays 0 in the bind, which makes the kernel pick a free port; getsockname then reads
// the number back.
int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// "daemon off" and "master_process off" keep nginx in the forked process itself, so pid_ is the
// process that serves and the one stopChild has to end.
NginxServer::NginxServer(const std::string& work, const std::string& http) : work_(work) {
    std::filesystem::create_directories(work + "/temp");
    std::string config = "daemon off;\nmaster_process off;\npid " + work +
                         "/nginx.pid;\nerror_log " + work + "/error.log warn;\nevents {}\nhttp {\n";
    // Gives lines such as "proxy_temp_path WORK/temp/proxy;", which replace nginx's built-in
    // folders, as a test user may have no right to write there.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        config += std::string("  ") + temp + "_temp_path " + work + "/temp/" + temp + ";\n";
    }
    // accessLog() reads these three fields by position, so the format and that parser must change
    // together.
    config += "  log_format wire '$request_uri $status $bytes_sent';\n  access_log " + work +
              "/access.log wire;\n" + http + "\n}\n";
    writeFileBytes(work + "/nginx.conf", config);
    pid_ = ::fork();
    // If exec fails, _exit leaves at once, without running the exit handlers and stdio flushes
    // copied from the test process.
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execl("/usr/sbin/nginx", "nginx", "-p", work.c_str(), "-c",
                (work + "/nginx.conf").c_str(), "-e", (work + "/error.log").c_str(), nullptr);
        ::_exit(127);
    }
    if (pid_ < 0) error_ = "fork failed";
}

NginxServer::~NginxServer() {
    stopChild(pid_);
}

std::string NginxServer::waitListening(int port) {
    // At most 500 pauses of 10 ms, about five seconds plus the connects.
    for (int attempt = 0; attempt < 500 && !listening(port); ++attempt) ::usleep(10000);
    if (!listening(port)) error_ = "nginx did not listen: " + readFileBytes(work_ + "/error.log");
    return error_;
}

std::vector<NginxServer::Entry> NginxServer::accessLog() const {
    std::vector<Entry> entries;
    for (const std::string& line : lines(work_ + "/access.log")) {
        std::istringstream in(line);
        // "/a.zip 200 1234" becomes uri "/a.zip", status 200, bytes 1234. nginx's $bytes_sent
        // counts the response headers as well as the body.
        Entry entry;
        in >> entry.uri >> entry.status >> entry.bytes;
        entries.push_back(entry);
    }
    return entries;
}

CuttingProxy::CuttingProxy(const std::string& work, int upstreamPort) : work_(work) {
    std::filesystem::create_directories(work);
    // The cuts file has to exist before the proxy starts, and an empty list cuts nothing.
    setCuts("[]");
    const std::string portFile = work + "/port";
    // Taken before the fork, since getpid() in the child would give the child's own number.
    const std::string parent = std::to_string(::getpid());
    const std::string upstream = std::to_string(upstreamPort);
    const std::string cuts = work + "/cuts.json";
    const std::string log = work + "/log.jsonl";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execl("/usr/bin/python3", "python3", QEV_CUTTING_PROXY, "--upstream", upstream.c_str(),
                "--port-file", portFile.c_str(), "--cuts", cuts.c_str(), "--log", log.c_str(),
                "--lifetime", "600", "--parent-pid", parent.c_str(), nullptr);
        ::_exit(127);
    }
    if (pid_ < 0) {
        error_ = "fork failed";
        return;
    }
    // Waits up to about ten seconds. If the file never appears it reads as empty text, atoi gives
    // 0, and the check below reports it.
    for (int attempt = 0; attempt < 1000 && !std::filesystem::exists(portFile); ++attempt)
        ::usleep(10000);
    port_ = std::atoi(readFileBytes(portFile).c_str());
    if (port_ <= 0) error_ = "the cutting proxy wrote no port";
}

CuttingProxy::~CuttingProxy() {
    stopChild(pid_);
}

void CuttingProxy::setCuts(const std::string& json) {
    // Written beside the target and renamed over it, so the proxy reads either the old list or the
    // new one, never half of one.
    writeFileBytes(work_ + "/cuts.json.tmp", json);
    std::filesystem::rename(work_ + "/cuts.json.tmp", work_ + "/cuts.json");
}

std::vector<CuttingProxy::Entry> CuttingProxy::log() const {
    std::vector<Entry> entries;
    for (const std::string& line : lines(work_ + "/log.jsonl")) {
        Json::Value value;
        std::istringstream in(line);
        in >> value;
        // The values follow the order of Entry's fields. JsonCpp gives a null value for an absent
        // key, which turns into "", 0 or false here.
        entries.push_back({value["path"].asString(), value["status"].asInt(),
                           value["bytes"].asInt64(), value["cut"].asBool()});
    }
    return entries;
}

}  // namespace testing_support
