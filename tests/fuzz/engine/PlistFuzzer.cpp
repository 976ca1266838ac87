// Arbitrary bytes as a property list (sprite-frame lists and the wallpaper list
// come from the resources, which an update replaces): reading never crashes
// and ends, whatever the nesting.
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/PlistReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::PlistReader::dictionaryFromBytes(data, size);
    engine::PlistReader::arrayFromBytes(data, size);
    engine::AutoreleasePool::current()->clear();
    return 0;
}
