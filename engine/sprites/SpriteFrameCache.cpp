/*
 * Turns property lists into sprite frames held by name. The file loaders end in
 * addSpriteFramesWithDictionary(), which reads the layout that the format number selects and
 * passes new frames to addSpriteFrame(), where the map takes its reference. Full paths in
 * loadedFiles_ keep a list from being parsed twice, and aliases_ leads further names to a frame's
 * own name. Lookups hand out the map's pointer without retaining it, so a caller that keeps a
 * frame across a removal needs its own reference.
 */
#include "engine/sprites/SpriteFrameCache.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/base/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine {

namespace {

// Null before the first getInstance() and again after destroyInstance(), so a later getInstance()
// starts with an empty cache.
SpriteFrameCache* instance = nullptr;

// "{x,y}" with optional spaces.
Point pointFromString(const std::string& text) {
    // The zeros stand for whatever sscanf does not reach: "{12,}" gives (12, 0) and an empty text
    // gives (0, 0).
    float x = 0, y = 0;
    std::sscanf(text.c_str(), " { %f , %f }", &x, &y);
    return Point(x, y);
}

// A missing text becomes 0 × 0, which the loader takes as "no size given".
Size sizeFromString(const std::string& text) {
    Point p = pointFromString(text);
    return Size(p.x, p.y);
}

// "{{x,y},{w,h}}".
Rect rectFromString(const std::string& text) {
    float x = 0, y = 0, w = 0, h = 0;
    std::sscanf(text.c_str(), " { { %f , %f } , { %f , %f } }", &x, &y, &w, &h);
    return Rect(x, y, w, h);
}

// An absent key reads as an empty text, and likewise as 0 in number() and false in flag(), so
// optional keys need no checks by the caller.
std::string text(const Dictionary* dictionary, const char* key) {
    const String* value = dictionary->valueForKey(key);
    return value ? value->bytes() : std::string();
}

float number(const Dictionary* dictionary, const char* key) {
    const String* value = dictionary->valueForKey(key);
    return value ? value->floatValue() : 0.f;
}

bool flag(const Dictionary* dictionary, const char* key) {
    const String* value = dictionary->valueForKey(key);
    return value && value->boolValue();
}

// Only a dot after the last slash starts an extension: "ui/hero.plist" becomes "ui/hero.png",
// while "ui.v2/hero" becomes "ui.v2/hero.png".
std::string withExtension(const std::string& path, const char* extension) {
    std::string::size_type dot = path.find_last_of('.');
    std::string::size_type slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return path.substr(0, dot) + extension;
    }
    return path + extension;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!instance) instance = new SpriteFrameCache();
    return instance;
}

void SpriteFrameCache::destroyInstance() {
    delete instance;
    instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() {
    removeSpriteFrames();
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(plist);
    // The full path is the key, so different spellings that resolve to the same file count as one
    // list.
    if (loadedFiles_.count(fullPath)) return;
    Dictionary* dictionary = files->dictionaryWithContentsOfFile(fullPath);
    if (!dictionary) {
        logWarning("SpriteFrameCache: cannot read %s", plist.c_str());
        return;
    }
    std::string textureFile;
    if (Dictionary* metadata = dictionary->dictionaryForKey("metadata")) {
        textureFile = text(metadata, "textureFileName");
    }
    textureFile = textureFile.empty() ? withExtension(fullPath, ".png")
                                      : files->fullPathFromRelativeFile(textureFile, fullPath);
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) {
        logWarning("SpriteFrameCache: cannot load the texture %s of %s", textureFile.c_str(),
                   plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    // Recorded only here, so a list that could not be read or whose texture was missing can be
    // tried again.
    loadedFiles_.insert(fullPath);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFile) {
    // The texture is requested before the overload below checks whether the list is already
    // loaded.
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) {
        logWarning("SpriteFrameCache: cannot load the texture %s of %s", textureFile.c_str(),
                   plist.c_str());
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(plist);
    if (loadedFiles_.count(fullPath)) return;
    Dictionary* dictionary = files->dictionaryWithContentsOfFile(fullPath);
    if (!dictionary || !texture) {
        logWarning("SpriteFrameCache: cannot read %s", plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    loadedFiles_.insert(fullPath);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(Dictionary* dictionary, Texture2D* texture) {
    Dictionary* frames = dictionary ? dictionary->dictionaryForKey("frames") : nullptr;
    if (!frames || !texture) return;
    // Without metadata or a "format" key the list is read as format 0.
    int format = 0;
    if (Dictionary* metadata = dictionary->dictionaryForKey("metadata")) {
        format = static_cast<int>(number(metadata, "format"));
    }
    if (format < 0 || format > 3) {
        logWarning("SpriteFrameCache: unsupported sprite-frame list format %d", format);
        return;
    }
    for (const auto& [name, object] : frames->objects()) {
        auto* description = dynamic_cast<Dictionary*>(object);
        // The first frame under a name wins. A skipped description does not register its aliases
        // either, so existing aliases keep their targets.
        if (!description || frames_.count(name)) continue;
        Rect rect;
        Point offset;
        Size originalSize;
        bool rotated = false;
        if (format == 0) {
            // Format 0 stores every value as a number under its own key; the sign of the original
            // size is dropped, so -64 counts as 64.
            rect = Rect(number(description, "x"), number(description, "y"),
                        number(description, "width"), number(description, "height"));
            offset = Point(number(description, "offsetX"), number(description, "offsetY"));
            originalSize = Size(std::abs(number(description, "originalWidth")),
                                std::abs(number(description, "originalHeight")));
        } else if (format == 3) {
            Size spriteSize = sizeFromString(text(description, "spriteSize"));
            rect = rectFromString(text(description, "textureRect"));
            // spriteSize takes precedence over the size inside textureRect: "{{2,4},{30,20}}" with
            // a spriteSize of "{32,20}" gives position (2, 4) and size 32 × 20. Without a positive
            // width the rectangle keeps its own size.
            rect.size = spriteSize.width > 0 ? spriteSize : rect.size;
            offset = pointFromString(text(description, "spriteOffset"));
            originalSize = sizeFromString(text(description, "spriteSourceSize"));
            rotated = flag(description, "textureRotated");
            // Aliases are optional, and anything that is not an array of strings is passed over.
            // An alias maps to the frame's name, not to the frame, so it needs no reference.
            if (Ref* aliases = description->objectForKey("aliases")) {
                if (auto* list = dynamic_cast<Array*>(aliases)) {
                    for (Ref* alias : list->objects()) {
                        if (auto* aliasName = dynamic_cast<String*>(alias)) {
                            aliases_[aliasName->bytes()] = name;
                        }
                    }
                }
            }
        } else {
            // Formats 1 and 2 share their keys; only 2 can mark a frame as rotated.
            rect = rectFromString(text(description, "frame"));
            offset = pointFromString(text(description, "offset"));
            originalSize = sizeFromString(text(description, "sourceSize"));
            if (format == 2) rotated = flag(description, "rotated");
        }
        // If either side is missing or not positive, the whole size is replaced: 0 × 40 with a 32
        // × 20 rectangle becomes 32 × 20.
        if (originalSize.width <= 0 || originalSize.height <= 0) originalSize = rect.size;
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(texture, rect, rotated, offset, originalSize);
        // The new frame is autoreleased; the reference taken here is what keeps it alive in the
        // cache.
        addSpriteFrame(frame, name);
    }
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retain before the release below: if the same frame is added again under its name and the map
    // holds the last reference, releasing first would destroy it.
    frame->retain();
    auto found = frames_.find(name);
    if (found != frames_.end()) {
        found->second->release();
        found->second = frame;
    } else {
        frames_[name] = frame;
    }
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    // A frame's own name goes before an alias of the same spelling.
    auto found = frames_.find(name);
    if (found != frames_.end()) return found->second;
    auto alias = aliases_.find(name);
    if (alias == aliases_.end()) return nullptr;
    // An alias can outlast its frame, since removing the frame by its own name leaves the alias
    // entry, so this second search may find nothing.
    found = frames_.find(alias->second);
    return found == frames_.end() ? nullptr : found->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // The target name is copied out before the alias entry that holds it is erased. Removing by
    // alias removes the frame itself, so it is gone under its own name too.
    std::string key = name;
    auto alias = aliases_.find(name);
    if (alias != aliases_.end()) {
        key = alias->second;
        aliases_.erase(alias);
    }
    auto found = frames_.find(key);
    if (found == frames_.end()) return;
    found->second->release();
    frames_.erase(found);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(plist);
    // The list is read again to learn its names, because the cache does not record which list a
    // frame came from.
    Dictionary* dictionary = files->dictionaryWithContentsOfFile(fullPath);
    // Done before the check on the dictionary, so the list is forgotten, and can be loaded again,
    // even if it can no longer be read.
    loadedFiles_.erase(fullPath);
    Dictionary* frames = dictionary ? dictionary->dictionaryForKey("frames") : nullptr;
    if (!frames) return;
    for (const std::string& name : frames->allKeys()) removeSpriteFrameByName(name);
}

void SpriteFrameCache::removeSpriteFrames() {
    // The map holds plain pointers, so clearing it would not give back the references.
    for (auto& entry : frames_) entry.second->release();
    frames_.clear();
    aliases_.clear();
    loadedFiles_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of 1 means that only the map still holds the frame.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            // erase() returns the next entry; the erased iterator must not be advanced, which is
            // why the loop header has no step.
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
