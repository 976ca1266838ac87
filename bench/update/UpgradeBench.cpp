// Packages of 100 changed archive entries each applied to a 32 MiB document
// archive as the upgrade thread does (one load, the packages in order, one save
// and version.txt at the end), at 1, 10 and 50 packages, against a floor that
// does only the work the task needs.
//
//   build/bin/update_bench --benchmark_filter=UpgradeApply
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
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
// 32,704 bytes an entry makes 32,704,000 for 1000 entries, which leaves 850,432 bytes below 32 MiB
// for the header and the table.
constexpr size_t kEntryBytes = 32 * 1024 - 64;  // the whole archive stays below 32 MiB
constexpr int kPackages = 50;
constexpr int kChangedPerPackage = 100;

// Eight bytes a step, which the compiler widens further.
void scramble(unsigned char* bytes, size_t size) {
    uint64_t key = 0;
    // The key is one byte repeated eight times, so byte order and the offset where a call starts
    // don't matter. XOR undoes itself, so the same function scrambles and unscrambles.
    std::memset(&key, qev::settings::kArchiveScrambleByte, sizeof key);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word ^= key;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < size; ++i) bytes[i] ^= qev::settings::kArchiveScrambleByte;
}

std::string entryName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "luaScript/e%05d.lua", i);
    return name;
}

// The files shared by the benchmarks: one pristine archive and fifty packages, built once because
// that is slow. A run works on a copy that reset() makes. The folder is the first member, so it is
// there before the files are written.
struct Fixture {
    testing_support::TempDir writable;
    std::string document;
    std::string pristine;
    std::vector<std::string> packages;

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
        // A fixed seed gives the same archive and packages in every run, so that results can be
        // compared.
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
                // The step of 9 reaches at most 891, so the 100 names within a package differ.
                // Packages do overlap: package 0 with k = 37 and package 9 with k = 0 both change
                // entry 333, so the order of the packages matters.
                const std::string name = entryName((p * 37 + k * 9) % kEntries);
                for (char& c : bytes) c = static_cast<char>(random());
                // The new content is as long as the old, which the floor benchmark relies on when
                // it writes the table back unchanged.
                list.pushFileModified(name, kEntryBytes, "", kEntryBytes, "", false, true);
                package.AddFile(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                                kEntryBytes);
            }
            // The list is written out only after the loop, when it names every change, and goes
            // into the package as one more entry.
            DataBlock block(4096);
            CMemoryStream stream(&block, CMemoryStream::LittleEndian);
            list.SaveToStream(stream);
            package.AddFile(PacketDifference::kIndexEntryName,
                            reinterpret_cast<const unsigned char*>(block.rd_ptr()),
                            static_cast<unsigned int>(block.length()));
            packages.push_back(writable / ("p" + std::to_string(p) + ".dat"));
            package.Save(packages.back());
        }
        AutoUpdateServ::getInstance()->setEnvironment(new Environment());
        AutoUpdateServ::getInstance()->init();
    }
    void reset() {
        // Overwrites the archive that the last iteration upgraded, so that each one starts from
        // the same content.
        fs::copy_file(pristine, document + "/rvqapzd.bat", fs::copy_options::overwrite_existing);
    }
};

Fixture& fixture() {
    // Built at the first call, which comes before the timed loop, and then shared by the
    // benchmarks of this process.
    static Fixture instance;
    return instance;
}

void BM_UpgradeApply(benchmark::State& state) {
    Fixture& f = fixture();
    const int count = static_cast<int>(state.range(0));
    std::vector<AutoUpdateServ::VersionInfo> infos(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        infos[static_cast<size_t>(p)].version.fromString(
            ("1.0.0." + std::to_string(p + 1)).c_str());
        infos[static_cast<size_t>(p)].packagePath = f.packages[static_cast<size_t>(p)];
    }
    for (auto _ : state) {
        // Copying the pristine archive back is not part of an upgrade, so it is kept out of the
        // time.
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        FilePacker archive(qev::settings::kMainArchiveKey, f.writable.path() + "/");
        if (!archive.Load(f.document + "/rvqapzd.bat"))
            return state.SkipWithError("document archive");
        size_t applied = 0;
        const int result =
            AutoUpdateServ::getInstance()->UpgradeWithPackers(f.document, &archive, infos, applied);
        // The count is checked as well as the result, so that an upgrade that stopped early is not
        // reported as a fast one.
        if (result != 0 || applied != infos.size()) return state.SkipWithError("package refused");
    }
}
// Real time is measured because waiting for the disk would not show in CPU time.
BENCHMARK(BM_UpgradeApply)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each package applied and saved on its own, as MakeUpgradeWithPacker does.
void BM_UpgradeApplyEachSaved(benchmark::State& state) {
    Fixture& f = fixture();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        FilePacker archive(qev::settings::kMainArchiveKey, f.writable.path() + "/");
        if (!archive.Load(f.document + "/rvqapzd.bat"))
            return state.SkipWithError("document archive");
        // The archive is loaded once and kept over all packages, so the cost that grows with count
        // is that of the calls in this loop.
        for (int p = 0; p < count; ++p) {
            const int result = AutoUpdateServ::getInstance()->MakeUpgradeWithPacker(
                f.document, &archive, "1.0.0.1", f.packages[static_cast<size_t>(p)]);
            if (result != 0) return state.SkipWithError("package refused");
        }
    }
}
BENCHMARK(BM_UpgradeApplyEachSaved)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole file read once and unscrambled in place, its table indexed by name,
// each package read and unscrambled once and its entries copied over their
// slots, then the archive scrambled a megabyte at a time into a temporary file,
// synced and renamed over the old one. It leaves out the difference list (a
// few KiB a package, read for the names it already has), the log lines and
// version.txt (a few hundred bytes), so nothing it does could be skipped.
void BM_UpgradeApplyFloor(benchmark::State& state) {
    Fixture& f = fixture();
    const int count = static_cast<int>(state.range(0));
    // The size comes from seeking to the end. A short read returns false, and a vector passed in
    // again keeps its capacity.
    auto readScrambled = [](const std::string& path, std::vector<unsigned char>& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return false;
        std::fseek(file, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        const bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        std::fclose(file);
        scramble(bytes.data(), bytes.size());
        return ok;
    };
    // data points into the loaded file until a package replaces the entry, then into owned. The
    // file's buffer must therefore outlive the slots and not be resized.
    struct Slot {
        const unsigned char* data;
        uint32_t size;
        std::vector<unsigned char> owned;
    };
    // Names and sizes after the header; data follows the table.
    auto index = [](const std::vector<unsigned char>& bytes, std::vector<std::string_view>& names,
                    std::vector<Slot>& slots) {
        // Reads a little-endian layout: a 16-bit length and that many bytes, 8 bytes skipped, a
        // 32-bit entry count, a 16-bit name length, name and 32-bit size for each entry, then the
        // contents back to back. The names are views into bytes, not copies.
        const unsigned char* p = bytes.data();
        auto u16 = [&p] {
            const unsigned v = p[0] | p[1] << 8;
            p += 2;
            return v;
        };
        auto u32 = [&p] {
            // Each byte is widened before the shift, since a top byte of 128 or more shifted by 24
            // would not fit a signed int.
            const uint32_t v =
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            p += 4;
            return v;
        };
        // u16() itself moves p past the two length bytes; C++17 evaluates the right side first, so
        // the length is added to the moved pointer.
        p += u16();
        p += 8;
        const uint32_t entries = u32();
        names.resize(entries);
        slots.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const unsigned length = u16();
            names[i] = std::string_view(reinterpret_cast<const char*>(p), length);
            p += length;
            slots[i].size = u32();
        }
        for (uint32_t i = 0; i < entries; ++i) {
            // The table holds no offsets, so each position is the sum of the sizes before it: with
            // 32,704-byte entries the third starts 65,408 bytes after the first.
            slots[i].data = p;
            p += slots[i].size;
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        const std::string path = f.document + "/rvqapzd.bat";
        std::vector<unsigned char> bytes;
        if (!readScrambled(path, bytes)) return state.SkipWithError("document archive");
        std::vector<std::string_view> names;
        std::vector<Slot> slots;
        index(bytes, names, slots);
        // Both bounds are taken before any package is applied, because a replaced slot no longer
        // points into bytes. front() and back() need at least one entry.
        const size_t tableEnd = static_cast<size_t>(slots.front().data - bytes.data());
        const size_t dataEnd =
            static_cast<size_t>(slots.back().data + slots.back().size - bytes.data());
        // The keys are views into bytes, which stays unchanged until the archive is written.
        std::unordered_map<std::string_view, size_t> byName(names.size());
        for (size_t i = 0; i < names.size(); ++i) byName.emplace(names[i], i);
        std::vector<unsigned char> package;
        for (int p = 0; p < count; ++p) {
            if (!readScrambled(f.packages[static_cast<size_t>(p)], package))
                return state.SkipWithError("package");
            std::vector<std::string_view> packageNames;
            std::vector<Slot> packageSlots;
            index(package, packageNames, packageSlots);
            for (size_t i = 0; i < packageNames.size(); ++i) {
                auto it = byName.find(packageNames[i]);
                // Skips package entries that the archive doesn't have, such as the difference
                // list.
                if (it == byName.end()) continue;
                Slot& slot = slots[it->second];
                // Copied because the next package is read into the same buffer. When two packages
                // change an entry, the later one wins.
                slot.owned.assign(packageSlots[i].data,
                                  packageSlots[i].data + packageSlots[i].size);
                slot.data = slot.owned.data();
                slot.size = packageSlots[i].size;
            }
        }
        // Beside the archive, so that the rename stays within one file system and replaces the old
        // file in one step.
        const std::string temporary = path + ".floor";
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return state.SkipWithError("write failed");
        std::vector<unsigned char> out(1 << 20);
        size_t used = 0;
        bool ok = true;
        auto flush = [&] {
            scramble(out.data(), used);
            // After a failed write nothing more is written, but used still goes back to 0, so
            // put() always finds room and ends.
            ok = ok && std::fwrite(out.data(), 1, used, file) == used;
            used = 0;
        };
        auto put = [&](const unsigned char* data, size_t size) {
            while (size) {
                // Fills what is left of the buffer: with 1,040,000 bytes used, a 32,704-byte entry
                // goes in as 8,576 bytes, a flush, then 24,128.
                const size_t step = std::min(size, out.size() - used);
                std::memcpy(out.data() + used, data, step);
                used += step;
                data += step;
                size -= step;
                if (used == out.size()) flush();
            }
        };
        // The header and table are unchanged in size: entries keep their sizes.
        put(bytes.data(), tableEnd);
        for (const Slot& slot : slots) put(slot.data, slot.size);
        // Whatever follows the last entry's contents is carried over as it was.
        put(bytes.data() + dataEnd, bytes.size() - dataEnd);
        flush();
        // fflush() hands stdio's buffer to the kernel before fsync() sends it to the disk; ok
        // comes last so that both run even after a failed write.
        ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
        std::fclose(file);
        if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
            return state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_UpgradeApplyFloor)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
