// What a touch handler answers. One-by-one handlers get each touch alone and
// claim it by returning true from ccTouchBegan; only claimed touches reach their
// other calls. All-at-once handlers get the touches of a frame together.
#pragma once

#include <vector>

namespace engine {

class Event;
class Touch;

class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;

    virtual bool ccTouchBegan(Touch* touch, Event* event) { return false; }
    virtual void ccTouchMoved(Touch* touch, Event* event) {}
    virtual void ccTouchEnded(Touch* touch, Event* event) {}
    virtual void ccTouchCancelled(Touch* touch, Event* event) {}

    virtual void ccTouchesBegan(const std::vector<Touch*>& touches, Event* event) {}
    virtual void ccTouchesMoved(const std::vector<Touch*>& touches, Event* event) {}
    virtual void ccTouchesEnded(const std::vector<Touch*>& touches, Event* event) {}
    virtual void ccTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {}
};

}  // namespace engine
