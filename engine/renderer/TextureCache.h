// Textures by key: the full path of the image file they were loaded from, or a
// key the caller chose. Main (GL) thread only.
#pragma once

#include <map>
#include <string>

namespace engine {

class Image;
class Texture2D;

class TextureCache {
public:
    // Created on first use, lives until destroyInstance().
    static TextureCache* getInstance();
    static void destroyInstance();

    // The cached texture for the file, else loaded and cached; null (and a log
    // line) when the file cannot be read or decoded. Not autoreleased: the cache
    // holds it until it is removed.
    Texture2D* addImage(const std::string& path);
    // Cached under key; an existing texture of that key is returned instead.
    Texture2D* addImage(const Image* image, const std::string& key);
    // The key as given, or the full path it names.
    Texture2D* textureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    // Drops the textures nobody else holds.
    void removeUnusedTextures();
    // After the context was re-created: every texture that came from a file is
    // loaded again into the same object, so sprites keep their texture. Textures
    // added from an image in memory keep a copy of it for this.
    void reloadAllTextures();
    std::size_t textureCount() const { return textures_.size(); }

private:
    struct Entry {
        Texture2D* texture = nullptr;
        Image* image = nullptr;  // the copy for reloading; null for file textures
    };
    TextureCache() = default;
    ~TextureCache();
    std::string keyFor(const std::string& key) const;

    std::map<std::string, Entry> textures_;
};

}  // namespace engine
