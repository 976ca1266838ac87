// Arbitrary bytes as an archive file: reading only its table must accept what
// Load accepts and refuse what it refuses, with the same names and sizes in the
// same order, and each entry's offset must find its bytes in the file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzPlatform.h"
#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"

namespace {

const std::string& tablePath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp ? tmp : "/tmp") + "/qev-table-fuzz-" + std::to_string(::getpid());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogPriority(engine::LogPriority::Silent), true);
    (void)quiet;
    std::vector<unsigned char> scrambled(data, data + size);
    for (unsigned char& byte : scrambled) byte ^= qev::settings::kArchiveScrambleByte;
    setFuzzInput(scrambled.data(), scrambled.size());
    std::FILE* file = std::fopen(tablePath().c_str(), "wb");
    if (!file) std::abort();
    if (std::fwrite(scrambled.data(), 1, scrambled.size(), file) != scrambled.size()) std::abort();
    std::fclose(file);

    FilePacker archive("fuzz", "");
    const bool loaded = archive.Load("fuzz.bat");
    std::vector<FilePacker::TableEntry> table;
    const bool read = FilePacker::ReadTable(tablePath(), table);
    std::remove(tablePath().c_str());
    if (loaded != read) std::abort();
    if (!loaded) return 0;
    if (table.size() != static_cast<size_t>(archive.GetFileCount())) std::abort();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != archive.GetFileNameByIndex(static_cast<int>(i))) std::abort();
        unsigned int entrySize = 0;
        const unsigned char* bytes = archive.getfiledata(table[i].name, &entrySize);
        if (!bytes || entrySize != table[i].size) std::abort();
        if (table[i].offset + entrySize > size) std::abort();
        for (unsigned int j = 0; j < entrySize; ++j) {
            if (bytes[j] != data[table[i].offset + j]) std::abort();
        }
    }
    return 0;
}
