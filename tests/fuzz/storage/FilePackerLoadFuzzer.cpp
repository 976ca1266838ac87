// Arbitrary bytes as an archive file: Load must refuse or accept without
// reading out of bounds, and an accepted archive must serve every entry.
#include <cstdlib>
#include <cstring>

#include "FuzzPlatform.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogPriority(engine::LogPriority::Silent), true);
    (void)quiet;
    // Inputs are taken as plain archives: scramble them so the reader sees them unscrambled.
    unsigned char* scrambled = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    for (size_t i = 0; i < size; ++i) scrambled[i] = data[i] ^ qev::settings::kArchiveScrambleByte;
    setFuzzInput(scrambled, size);
    FilePacker archive("fuzz", "");
    if (archive.Load("fuzz.bat")) {
        for (int i = 0; i < archive.GetFileCount(); ++i) {
            unsigned int entrySize = 0;
            const unsigned char* bytes =
                archive.getfiledata(archive.GetFileNameByIndex(i), &entrySize);
            if (!bytes) std::abort();
            volatile unsigned char sink = 0;
            for (unsigned int j = 0; j < entrySize; ++j) sink ^= bytes[j];
            (void)sink;
        }
    }
    std::free(scrambled);
    return 0;
}
