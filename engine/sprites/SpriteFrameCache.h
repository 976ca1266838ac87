// Sprite frames by name, loaded from XML property lists in the common layout: a
// "frames" dictionary of frame name → frame description and a "metadata"
// dictionary with the list's "format" (0 to 3) and "textureFileName" (looked up
// next to the list; without it, the list's name with ".png"). Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>

namespace engine {

class Dictionary;
class SpriteFrame;
class Texture2D;

class SpriteFrameCache {
public:
    // Created on first use, lives until destroyInstance().
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // A list loaded once stays loaded until removeSpriteFramesFromFile(); loading
    // it again does nothing. A list or texture that cannot be read logs a line
    // and adds nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Frames already known by a name are left as they are.
    void addSpriteFramesWithDictionary(Dictionary* dictionary, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);  // retained

    // Null when the name is unknown (also through an alias).
    SpriteFrame* spriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the list names, and forgets that it was loaded.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    std::size_t frameCount() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();

    std::map<std::string, SpriteFrame*> frames_;
    std::map<std::string, std::string> aliases_;
    std::set<std::string> loadedFiles_;
};

}  // namespace engine
