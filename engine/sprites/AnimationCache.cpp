#include "engine/sprites/AnimationCache.h"

#include "engine/sprites/Animation.h"

namespace engine {

namespace {
AnimationCache* instance = nullptr;
}

AnimationCache* AnimationCache::getInstance() {
    if (!instance) instance = new AnimationCache();
    return instance;
}

void AnimationCache::destroyInstance() {
    delete instance;
    instance = nullptr;
}

AnimationCache::~AnimationCache() {
    removeAllAnimations();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    animation->retain();
    auto found = animations_.find(name);
    if (found != animations_.end()) {
        found->second->release();
        found->second = animation;
    } else {
        animations_[name] = animation;
    }
}

Animation* AnimationCache::animationByName(const std::string& name) const {
    auto found = animations_.find(name);
    return found == animations_.end() ? nullptr : found->second;
}

void AnimationCache::removeAnimationByName(const std::string& name) {
    auto found = animations_.find(name);
    if (found == animations_.end()) return;
    found->second->release();
    animations_.erase(found);
}

void AnimationCache::removeAllAnimations() {
    for (auto& entry : animations_) entry.second->release();
    animations_.clear();
}

}  // namespace engine
