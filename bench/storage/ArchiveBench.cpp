// Load and Save of a 32 MiB archive of 10,000 entries, against the floors of
// reading the same file and undoing the scramble with the fastest loop we have
// (SSE2, 64 bytes a turn), and of writing its bytes to a temporary file, syncing
// and renaming it. The files live in /dev/shm where it exists, so the sync is
// nearly free and both sides measure the work of the process, not the disk.
//
//   build/bin/storage_bench                               the timings
//   build/bin/storage_bench --make /tmp/a.bat              then, for peak memory:
//   /usr/bin/time -v build/bin/storage_bench --load /tmp/a.bat     (or --resave)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <emmintrin.h>
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"

namespace {

constexpr int kEntries = 10000;
constexpr size_t kLimit = 33554432;

std::string archivePath() {
    static const std::string path =
        std::string(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
        "/qev-bench-archive-" + std::to_string(::getpid()) + ".bat";
    return path;
}

void scrambleFast(unsigned char* p, size_t length) {
    const __m128i key = _mm_set1_epi8(static_cast<char>(qev::settings::kArchiveScrambleByte));
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), key));
        _mm_storeu_si128(q + 1, _mm_xor_si128(_mm_loadu_si128(q + 1), key));
        _mm_storeu_si128(q + 2, _mm_xor_si128(_mm_loadu_si128(q + 2), key));
        _mm_storeu_si128(q + 3, _mm_xor_si128(_mm_loadu_si128(q + 3), key));
    }
    for (; i < length; ++i) p[i] ^= qev::settings::kArchiveScrambleByte;
}

// The whole file through one read(2) into a fresh buffer.
std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> bytes(std::filesystem::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY);
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    return bytes;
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
        std::vector<unsigned char> data = readFile(archivePath());
        scrambleFast(data.data(), data.size());
        benchmark::DoNotOptimize(data.data());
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

void BM_WriteFloor(benchmark::State& state) {
    fixture();
    const std::vector<unsigned char> bytes = readFile(archivePath());
    const std::string out = archivePath() + ".written";
    for (auto _ : state) {
        const std::string temporary = out + ".tmp";
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = file && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
        if (file) std::fclose(file);
        if (!ok || std::rename(temporary.c_str(), out.c_str()) != 0)
            state.SkipWithError("write failed");
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);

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
    if (argc == 3 &&
        (std::strcmp(argv[1], "--load") == 0 || std::strcmp(argv[1], "--resave") == 0)) {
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
