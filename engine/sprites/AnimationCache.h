// Animations by name. Main thread only.
#pragma once

#include <map>
#include <string>

namespace engine {

class Animation;

class AnimationCache {
public:
    // Created on first use, lives until destroyInstance().
    static AnimationCache* getInstance();
    static void destroyInstance();

    // Retained; replaces an animation of that name.
    void addAnimation(Animation* animation, const std::string& name);
    // Null when unknown.
    Animation* animationByName(const std::string& name) const;
    void removeAnimationByName(const std::string& name);
    void removeAllAnimations();

private:
    AnimationCache() = default;
    ~AnimationCache();

    std::map<std::string, Animation*> animations_;
};

}  // namespace engine
