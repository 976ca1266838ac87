#include "app/AssetCaches.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextRenderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "nodes/CZSprite.h"

namespace AssetCaches {

void dropChanged(const std::string& name) {
    // A file added or removed may change where a name is found.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    const std::string folder = name.substr(0, name.find('/'));
    if (folder == "img") {
        engine::TextureCache::getInstance()->removeTextureForKey(name);
        // Frames hold their texture, and a list once loaded is not read again:
        // all of them go, and the scripts load the lists they use anew.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    } else if (folder == "font") {
        engine::TextRenderer::purgeCachedFaces();
    } else if (folder == "sound_ios") {
        engine::AudioEngine::getInstance()->unloadEffect(name.c_str());
    } else if (folder == "shader") {
        CZSprite::forgetEffectPrograms(name);
    }
    // config/ is read from the folder at each use: only where it is found was kept.
}

}  // namespace AssetCaches
