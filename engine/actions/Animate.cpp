/*
 * Maps an action's progress to one of an animation's frames and puts it on the sprite. Starting a
 * run forgets the last index shown and, if the animation asks for it, retains the sprite's current
 * frame. Updates then pick a frame by delay units, and stopping puts the retained frame back.
 */
#include "engine/actions/Animate.h"

#include <cmath>

#include "engine/nodes/Sprite.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine {

Animate* Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    auto* action = new Animate();
    action->initWithAnimation(animation);
    action->autorelease();
    return action;
}

Animate::~Animate() {
    if (animation_) animation_->release();
    if (originalFrame_) originalFrame_->release();
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) return false;
    assignRetained(animation_, animation);
    return ActionInterval::initWithDuration(animation->getDuration() *
                                            static_cast<float>(animation->getLoops()));
}

Animate* Animate::copy() const {
    return create(animation_);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No frame has index -1, so the first update of a run sets its frame even where the previous
    // run ended on the same one.
    lastFrame_ = -1;
    if (originalFrame_) originalFrame_->release();
    originalFrame_ = nullptr;
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        if (animation_->getRestoreOriginalFrame()) {
            originalFrame_ = sprite->displayFrame();
            if (originalFrame_) originalFrame_->retain();
        }
    }
}

void Animate::stop() {
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) {
        if (originalFrame_) sprite->setDisplayFrame(originalFrame_);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    unsigned int loops = animation_->getLoops() ? animation_->getLoops() : 1;
    // Progress within the current loop; the final update shows the last frame.
    float loopProgress = t * static_cast<float>(loops);
    float within = loopProgress - std::floor(loopProgress);
    // At the end of a whole number of loops the fraction is 0, which would show the first frame
    // again.
    if (t >= 1.f) within = 1.f;
    float units = within * animation_->getTotalDelayUnits();
    int index = 0;
    float passed = 0;
    // A frame begins at the sum of the delays before it: with delays 1, 1, 2 and units at 2, index
    // 2 is chosen, as 2 >= 1 + 1.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (units >= passed) index = static_cast<int>(i);
        passed += frames[i].delayUnits;
        if (units < passed) break;
    }
    if (index != lastFrame_ || frames.size() == 1) {
        sprite->setDisplayFrame(frames[index].spriteFrame);
        lastFrame_ = index;
    }
}

}  // namespace engine
