// Ten packages of 100 changed archive entries each applied to a 32 MiB document
// archive, against the floor of loading the document archive and every package
// once and, per package, writing the archive's bytes once and syncing them: the
// per-package save is the update's unit of consistency.
//
//   build/bin/update_bench --benchmark_filter=Upgrade
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"
#include "update/AutoUpdateServ.h"
#include "update/GameAutoUpdateEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 1000;
constexpr size_t kEntryBytes = 32 * 1024 - 64;  // the whole archive stays below 32 MiB
constexpr int kPackages = 10;
constexpr int kChangedPerPackage = 100;

std::string entryName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "luaScript/e%05d.lua", i);
    return name;
}

struct Fixture {
    testing_support::TempDir writable;
    std::string document;
    std::string pristine;
    std::vector<std::string> packages;
    std::vector<unsigned char> archiveBytes;  // the pristine archive file, for the floor's writes

    class Environment : public GameAutoUpdateEnvironment {
    public:
        bool init() override { return true; }
        std::string getPlatformID() override { return "bench"; }
    };

    Fixture() {
        engine::setLogPriority(engine::LogPriority::Warn);
        engine::FileUtils::getInstance()->setWritablePath(writable.path());
        document = writable / "bench";
        fs::create_directories(document);
        pristine = writable / "pristine.bat";
        std::mt19937 random(7);
        std::string bytes(kEntryBytes, '\0');
        {
            FilePacker archive(qev::settings::kMainArchiveKey, std::string());
            for (int i = 0; i < kEntries; ++i) {
                for (char& c : bytes) c = static_cast<char>(random());
                archive.AddFile(entryName(i), reinterpret_cast<const unsigned char*>(bytes.data()),
                                kEntryBytes);
            }
            archive.Save(pristine);
        }
        for (int p = 0; p < kPackages; ++p) {
            FilePacker package(qev::settings::kPackageKey, std::string());
            PacketDifference list;
            for (int k = 0; k < kChangedPerPackage; ++k) {
                const std::string name = entryName((p * 37 + k * 9) % kEntries);
                for (char& c : bytes) c = static_cast<char>(random());
                list.pushFileModified(name, kEntryBytes, "", kEntryBytes, "", false, true);
                package.AddFile(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                                kEntryBytes);
            }
            DataBlock block(4096);
            CMemoryStream stream(&block, CMemoryStream::LittleEndian);
            list.SaveToStream(stream);
            package.AddFile(PacketDifference::kIndexEntryName,
                            reinterpret_cast<const unsigned char*>(block.rd_ptr()),
                            static_cast<unsigned int>(block.length()));
            packages.push_back(writable / ("p" + std::to_string(p) + ".dat"));
            package.Save(packages.back());
        }
        {
            const std::string file = testing_support::readFileBytes(pristine);
            archiveBytes.assign(file.begin(), file.end());
        }
        AutoUpdateServ::getInstance()->setEnvironment(new Environment());
        AutoUpdateServ::getInstance()->init();
    }
    void reset() {
        fs::copy_file(pristine, document + "/rvqapzd.bat", fs::copy_options::overwrite_existing);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_UpgradeTenPackages(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        FilePacker archive(qev::settings::kMainArchiveKey, f.writable.path() + "/");
        if (!archive.Load(f.document + "/rvqapzd.bat"))
            return state.SkipWithError("document archive");
        for (int p = 0; p < kPackages; ++p) {
            const int result = AutoUpdateServ::getInstance()->MakeUpgradeWithPacker(
                f.document, &archive, "1.0.0.1", f.packages[p]);
            if (result != 0) return state.SkipWithError("package refused");
        }
    }
}
BENCHMARK(BM_UpgradeTenPackages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpgradeFloor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        const std::string path = f.document + "/rvqapzd.bat";
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        if (!archive.Load(path)) return state.SkipWithError("document archive");
        std::vector<std::unique_ptr<FilePacker>> packages;
        for (int p = 0; p < kPackages; ++p) {
            packages.push_back(
                std::make_unique<FilePacker>(qev::settings::kPackageKey, std::string()));
            packages.back()->Load(f.packages[p]);
        }
        const std::vector<unsigned char>& bytes = f.archiveBytes;
        for (int p = 0; p < kPackages; ++p) {
            const std::string temporary = path + ".floor";
            std::FILE* file = std::fopen(temporary.c_str(), "wb");
            bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            ok = file && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
            if (file) std::fclose(file);
            if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
                return state.SkipWithError("write failed");
        }
    }
}
BENCHMARK(BM_UpgradeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
