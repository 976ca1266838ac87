/*
 * Maps string keys to textures and holds one reference to each until it is removed. A file texture
 * is stored under its full path without an image, while one made from an image keeps a private
 * copy; that difference tells reloadAllTextures() where to get the pixels. Lookups go through
 * keyFor(), so a short file name finds the texture stored under its full path. Callers that keep a
 * texture must retain it themselves.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {
TextureCache* instance = nullptr;
}

TextureCache* TextureCache::getInstance() {
    if (!instance) instance = new TextureCache();
    return instance;
}

void TextureCache::destroyInstance() {
    delete instance;
    instance = nullptr;
}

TextureCache::~TextureCache() {
    removeAllTextures();
}

// The key as given wins, so a key chosen by a caller is found without being resolved as a file
// name.
std::string TextureCache::keyFor(const std::string& key) const {
    if (textures_.count(key)) return key;
    return FileUtils::getInstance()->fullPathForFilename(key);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (Texture2D* cached = textureForKey(fullPath)) return cached;
    Image image;
    if (!image.initWithImageFile(fullPath)) return nullptr;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(&image)) {
        logWarning("TextureCache: cannot make a texture of %s", path.c_str());
        texture->release();
        return nullptr;
    }
    // The reference from new becomes the cache's own, which is why a count of 1 in
    // removeUnusedTextures() means that nobody else holds the texture.
    textures_[fullPath] = Entry{texture, nullptr};
    return texture;
}

Texture2D* TextureCache::addImage(const Image* image, const std::string& key) {
    if (Texture2D* cached = textureForKey(key)) return cached;
    if (!image) return nullptr;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    // The caller may destroy its image after this call, so the entry owns a copy until it is
    // removed.
    textures_[key] = Entry{texture, new Image(*image)};
    return texture;
}

Texture2D* TextureCache::textureForKey(const std::string& key) const {
    auto found = textures_.find(keyFor(key));
    return found == textures_.end() ? nullptr : found->second.texture;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = textures_.find(keyFor(key));
    if (found == textures_.end()) return;
    found->second.texture->release();
    delete found->second.image;
    textures_.erase(found);
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second.texture == texture) {
            texture->release();
            delete it->second.image;
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : textures_) {
        entry.second.texture->release();
        delete entry.second.image;
    }
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture->getReferenceCount() == 1) {
            it->second.texture->release();
            delete it->second.image;
            // The erased iterator cannot be advanced, so the loop goes on from the one erase()
            // returns.
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::reloadAllTextures() {
    for (auto& [key, entry] : textures_) {
        // Drops the dead name before the upload, since it must not be deleted in the new context.
        // A texture that cannot be reloaded stays in the map under its key.
        entry.texture->forgetGLTexture();
        bool reloaded = false;
        if (entry.image) {
            reloaded = entry.texture->initWithImage(entry.image);
        } else {
            Image image;
            reloaded = image.initWithImageFile(key) && entry.texture->initWithImage(&image);
        }
        if (!reloaded) logWarning("TextureCache: cannot reload %s", key.c_str());
    }
}

}  // namespace engine
