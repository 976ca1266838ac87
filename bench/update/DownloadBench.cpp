// A 100 MiB package from the local test server through HttpGetFile, against
// curl -o of the same file from the same server in the same run. While
// HttpGetFile downloads, the main thread keeps running frames; the longest frame
// is reported as "longest_frame_ms" (the transfer must never block it).
//
//   build/bin/update_bench --benchmark_filter=Download
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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

void BM_DownloadHttpGetFile(benchmark::State& state) {
    Served& s = served();
    if (!s.server->isRunning()) return state.SkipWithError("no test server");
    auto* director = engine::Director::getInstance();
    if (!director->isAnimating()) director->startAnimation();
    const std::string host = "127.0.0.1:" + std::to_string(s.server->port());
    const std::string local = s.writable / "big.dat";
    double longestFrame = 0;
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageBytes));
    state.counters["longest_frame_ms"] = longestFrame;
}
BENCHMARK(BM_DownloadHttpGetFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DownloadCurlCommand(benchmark::State& state) {
    Served& s = served();
    if (!s.server->isRunning()) return state.SkipWithError("no test server");
    const std::string local = s.writable / "curl.dat";
    const std::string command = "curl -s -o " + local + " " + s.server->url("/pkg/big.dat");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) return state.SkipWithError("curl failed");
    }
    if (std::filesystem::file_size(local) != kPackageBytes)
        return state.SkipWithError("curl: short file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_DownloadCurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
