// Arbitrary bytes as a sprite-frame list (the lists come with updates): the
// "{{x,y},{w,h}}" strings of every format are read without a crash or undefined
// behaviour, and every frame the list describes in a format it knows is found by
// its name afterwards, on the list's texture.
#include <cstdlib>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Dictionary.h"
#include "engine/base/String.h"
#include "engine/platform/PlistReader.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Texture2D* texture = new engine::Texture2D();  // never uploaded: no GL here
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    engine::Dictionary* list = engine::PlistReader::dictionaryFromBytes(data, size);
    engine::Dictionary* frames = list ? list->dictionaryForKey("frames") : nullptr;
    if (frames) {
        cache->addSpriteFramesWithDictionary(list, texture);
        float format = 0;
        if (engine::Dictionary* metadata = list->dictionaryForKey("metadata")) {
            const engine::String* value = metadata->valueForKey("format");
            format = value ? value->floatValue() : 0;
        }
        const bool known = format > -1 && format < 4;  // as the cache rounds it toward zero
        for (const auto& [name, object] : frames->objects()) {
            if (!known || !dynamic_cast<engine::Dictionary*>(object)) continue;
            engine::SpriteFrame* frame = cache->spriteFrameByName(name);
            if (!frame || frame->getTexture() != texture) std::abort();
        }
    }
    cache->removeSpriteFrames();
    engine::AutoreleasePool::current()->clear();
    return 0;
}
