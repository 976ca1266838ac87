// Shows an animation's frames on a sprite over the animation's duration (all
// its loops). On any other node it does nothing. Main thread only.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class Animation;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    // Autoreleased; null without an animation.
    static Animate* create(Animation* animation);
    ~Animate() override;
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return animation_; }
    Animate* copy() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Animate() = default;

    Animation* animation_ = nullptr;
    SpriteFrame* originalFrame_ = nullptr;
    int lastFrame_ = -1;
};

}  // namespace engine
