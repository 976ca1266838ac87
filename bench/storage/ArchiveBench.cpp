// Load and Save of a 32 MiB archive of 10,000 entries, against the floor of
// reading the same file into memory and undoing the scramble once.
//
//   build/bin/storage_bench                               the timings
//   build/bin/storage_bench --make /tmp/a.bat              then, for peak memory:
//   /usr/bin/time -v build/bin/storage_bench --load /tmp/a.bat     (or --resave)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "storage/StoragePlatform.h"

namespace {

constexpr int kEntries = 10000;
constexpr size_t kLimit = 33554432;

std::string archivePath() {
    static const std::string path = "/tmp/qev-bench-archive-" + std::to_string(::getpid()) + ".bat";
    return path;
}

// Fills the archive to just under the 32 MiB the format allows.
void makeArchive(const std::string& path) {
    FilePacker archive("bench", "");
    const size_t perEntryOverhead = 2 + 26 + 4;
    const size_t header = 2 + 26 + 12;
    const size_t dataBytes = (kLimit - header - kEntries * perEntryOverhead) / kEntries;
    std::mt19937 random(42);
    std::string bytes(dataBytes, '\0');
    for (int i = 0; i < kEntries; ++i) {
        for (char& c : bytes) c = static_cast<char>(random());
        char name[32];
        std::snprintf(name, sizeof name, "luaScript/module_%05d.lua", i);
        archive.AddFile(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned int>(bytes.size()));
    }
    if (!archive.Save(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        std::exit(1);
    }
}

struct Fixture {
    Fixture() {
        engine::setLogPriority(engine::LogPriority::Warn);
        makeArchive(archivePath());
    }
    ~Fixture() { std::remove(archivePath().c_str()); }
};

const Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReadAndTransformFloor(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        engine::Data data = storage_platform::readWholeFile(archivePath());
        unsigned char* p = data.bytes();
        for (size_t i = 0; i < data.size(); ++i) p[i] ^= qev::settings::kArchiveScrambleByte;
        benchmark::DoNotOptimize(p);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(data.size()));
    }
}
BENCHMARK(BM_ReadAndTransformFloor)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    fixture();
    FilePacker archive("bench", "");
    for (auto _ : state) {
        if (!archive.Load(archivePath())) state.SkipWithError("Load failed");
        benchmark::DoNotOptimize(archive.GetFileCount());
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    fixture();
    FilePacker archive("bench", "");
    archive.Load(archivePath());
    const std::string out = archivePath() + ".saved";
    for (auto _ : state) {
        if (!archive.Save(out)) state.SkipWithError("Save failed");
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Whole-process figures, one step a process so each peak is that step's alone.
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
        engine::setLogPriority(engine::LogPriority::Warn);
        makeArchive(argv[2]);
        return 0;
    }
    if (argc == 3 && (std::strcmp(argv[1], "--load") == 0 || std::strcmp(argv[1], "--resave") == 0)) {
        engine::setLogPriority(engine::LogPriority::Warn);
        FilePacker archive("bench", "");
        bool ok = archive.Load(argv[2]);
        if (ok && argv[1][2] == 'r') ok = archive.Save(std::string(argv[2]) + ".saved");
        std::error_code error;
        std::printf("%s ok=%d entries=%d file=%ju bytes\n", argv[1], ok, archive.GetFileCount(),
                    static_cast<uintmax_t>(std::filesystem::file_size(argv[2], error)));
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
