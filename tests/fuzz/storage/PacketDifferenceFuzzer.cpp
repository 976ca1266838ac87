// Arbitrary bytes as a difference list: loading always succeeds, stays in
// bounds, ends, and what it loaded saves and reloads to the same names.
#include <cstdlib>
#include <string>
#include <vector>

#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataBlock block(size);
    block.copy(reinterpret_cast<const char*>(data), size);
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    PacketDifference list;
    if (!list.LoadFromStream(stream)) std::abort();

    DataBlock saved(64);
    CMemoryStream out(&saved, CMemoryStream::LittleEndian);
    list.SaveToStream(out);
    PacketDifference again;
    again.LoadFromStream(out);
    std::vector<std::string> a, b;
    list.getFileNames(a);
    again.getFileNames(b);
    if (a != b) std::abort();
    return 0;
}
