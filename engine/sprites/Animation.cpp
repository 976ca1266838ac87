/*
 * Builds an ordered list of sprite frames, holding a reference to each until the destructor
 * releases them.
 */
#include "engine/sprites/Animation.h"

#include "engine/sprites/SpriteFrame.h"

namespace engine {

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit, unsigned int loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

Animation::~Animation() {
    for (Frame& frame : frames_) frame.spriteFrame->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    // A null frame adds neither an entry nor weight.
    if (!frame) return;
    frame->retain();
    frames_.push_back(Frame{frame, 1});
    // Grows with the weight pushed above, since getDuration() relies on it: three frames at 0.2
    // give 3 × 0.2 = 0.6 seconds.
    totalDelayUnits_ += 1;
}

}  // namespace engine
