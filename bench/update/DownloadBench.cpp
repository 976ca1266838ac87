// A 100 MiB package through HttpGetFile, against libcurl's easy interface
// writing the same file from the same server in the same process and run
// (libcurl's defaults but for the 1 MiB file buffer HttpGetFile writes through;
// HttpGetFile's own set-up, with libcurl's largest receive buffer, is
// CurlOptions), and, from nginx, against a plain socket loop: the floor.
// Twice: from the Python test server, which is itself the limit, and from nginx
// on 127.0.0.1, which is not (the *Nginx runs; skipped without nginx). While
// HttpGetFile downloads, the main thread keeps running frames; the longest
// frame is reported as "longest_frame_ms" (the transfer must never block it).
// "cpu_ms" is the whole process's CPU time (every thread, user and system) per
// download: the figure to hold against the socket loop's.
//
//   build/bin/update_bench --benchmark_filter=Download
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NginxServer.h"
#include "TempDir.h"
#include "TestHttpServer.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "update/HttpGetFile.h"

namespace {

constexpr size_t kPackageBytes = 100u * 1024 * 1024;

struct Served {
    testing_support::TempDir root;
    testing_support::TempDir writable;
    std::unique_ptr<testing_support::TestHttpServer> server;

    Served() {
        {
            std::string bytes(kPackageBytes, '\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
            testing_support::writeFileBytes(root / "pkg/big.dat", bytes);
        }
        testing_support::TestHttpServer::Options options;
        options.root = root.path();
        options.lifetimeSeconds = 3600;
        server = std::make_unique<testing_support::TestHttpServer>(options);
        engine::FileUtils::getInstance()->setWritablePath(writable.path());
    }
};

Served& served() {
    static Served instance;
    return instance;
}

NginxServer& nginx() {
    static NginxServer instance(served().root.path());
    return instance;
}

// The process's CPU time so far, every thread, user and system.
double processCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Counts the process's CPU from construction to report(), per iteration.
class CpuCounter {
public:
    CpuCounter() : start_(processCpuMilliseconds()) {}
    void report(benchmark::State& state) const {
        if (state.iterations() == 0) return;
        state.counters["cpu_ms"] =
            (processCpuMilliseconds() - start_) / static_cast<double>(state.iterations());
    }

private:
    double start_;
};

// Where a run downloads from: the host (with port) and the package's URL.
struct Source {
    std::string host;
    std::string url;
};

bool sourceFor(benchmark::State& state, bool fromNginx, Source& source) {
    Served& s = served();
    if (fromNginx) {
        if (!nginx().isRunning()) {
            state.SkipWithError(("no nginx: " + nginx().why()).c_str());
            return false;
        }
        source = {"127.0.0.1:" + std::to_string(nginx().port()), nginx().url("/pkg/big.dat")};
        return true;
    }
    if (!s.server->isRunning()) {
        state.SkipWithError("no test server");
        return false;
    }
    source = {"127.0.0.1:" + std::to_string(s.server->port()), s.server->url("/pkg/big.dat")};
    return true;
}

class Finish : public engine::Ref {
public:
    void onEvent(HttpGetFile::MessageKind event, int, int, int) {
        if (event == HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVE_ENDED ||
            event == HttpGetFile::WS_MSG_TO_UITHREAD_ERROR) {
            done = true;
            failed = event == HttpGetFile::WS_MSG_TO_UITHREAD_ERROR;
        }
    }
    bool done = false;
    bool failed = false;
};

void downloadWithHttpGetFile(benchmark::State& state, bool fromNginx) {
    Served& s = served();
    Source source;
    if (!sourceFor(state, fromNginx, source)) return;
    auto* director = engine::Director::getInstance();
    if (!director->isAnimating()) director->startAnimation();
    const std::string& host = source.host;
    const std::string local = s.writable / "big.dat";
    double longestFrame = 0;
    CpuCounter cpu;
    for (auto _ : state) {
        HttpGetFile job;
        auto* finish = new Finish();
        job.setSelector(finish, httpgetfile_selector(Finish::onEvent));
        finish->release();
        job.download(host.c_str(), 80, "pkg/big.dat", local.c_str(), false);
        while (!finish->done) {
            const auto start = std::chrono::steady_clock::now();
            director->mainLoop();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            longestFrame = std::max(longestFrame, ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (finish->failed || std::filesystem::file_size(local) != kPackageBytes) {
            return state.SkipWithError("download failed");
        }
    }
    cpu.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageBytes));
    state.counters["longest_frame_ms"] = longestFrame;
}

void BM_DownloadHttpGetFile(benchmark::State& state) {
    downloadWithHttpGetFile(state, false);
}
BENCHMARK(BM_DownloadHttpGetFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

void downloadWithCurlEasy(benchmark::State& state, bool fromNginx) {
    Served& s = served();
    Source source;
    if (!sourceFor(state, fromNginx, source)) return;
    const std::string local = s.writable / "curl.dat";
    const std::string& url = source.url;
    CpuCounter cpu;
    for (auto _ : state) {
        std::FILE* file = std::fopen(local.c_str(), "wb");
        // The file buffer HttpGetFile writes through, so that only the transfer differs.
        std::vector<char> buffer(1 << 20);
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::fclose(file);
        if (code != CURLE_OK) return state.SkipWithError("curl failed");
    }
    if (std::filesystem::file_size(local) != kPackageBytes)
        return state.SkipWithError("curl: short file");
    cpu.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageBytes));
}

void BM_DownloadCurlEasy(benchmark::State& state) {
    downloadWithCurlEasy(state, false);
}
BENCHMARK(BM_DownloadCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DownloadHttpGetFileNginx(benchmark::State& state) {
    downloadWithHttpGetFile(state, true);
}
BENCHMARK(BM_DownloadHttpGetFileNginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DownloadCurlEasyNginx(benchmark::State& state) {
    downloadWithCurlEasy(state, true);
}
BENCHMARK(BM_DownloadCurlEasyNginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: one GET on a plain socket, then recv of up to 1 MiB and write of
// what came, straight into the file, until the server closes. It leaves out all
// that makes a download safe (no header parsing beyond the blank line, no
// status, length, time-out or progress checks, no resume), none of which costs
// CPU per byte; what is left, moving the bytes from the socket to the file with
// the fewest system calls, is what any client must do.
void BM_DownloadRawSocketNginx(benchmark::State& state) {
    Served& s = served();
    if (!nginx().isRunning()) return state.SkipWithError(("no nginx: " + nginx().why()).c_str());
    const std::string local = s.writable / "raw.dat";
    const std::string request =
        "GET /pkg/big.dat HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::vector<char> buffer(1 << 20);
    size_t body = 0;
    CpuCounter cpu;
    for (auto _ : state) {
        const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(nginx().port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::send(socketFd, request.data(), request.size(), 0) !=
                static_cast<ssize_t>(request.size())) {
            ::close(socketFd);
            return state.SkipWithError("raw: cannot reach nginx");
        }
        const int fileFd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool inBody = false;
        std::string head;
        body = 0;
        for (;;) {
            const ssize_t got = ::recv(socketFd, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            const char* from = buffer.data();
            size_t length = static_cast<size_t>(got);
            if (!inBody) {
                head.append(from, length);
                const size_t end = head.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                inBody = true;
                const size_t headBytesHere = end + 4 - (head.size() - length);
                from += headBytesHere;
                length -= headBytesHere;
            }
            if (length > 0 && ::write(fileFd, from, length) != static_cast<ssize_t>(length)) break;
            body += length;
        }
        ::close(fileFd);
        ::close(socketFd);
    }
    if (body != kPackageBytes) return state.SkipWithError("raw: short file");
    cpu.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_DownloadRawSocketNginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
