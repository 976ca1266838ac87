// Scales the node to a scale over the duration.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Holds an end scale for each axis, reads the start scale when the action begins and blends
// between them in update. ScaleBy builds on it, reusing update and the fields with deltas of its
// own.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);  // autoreleased
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* copy() const override { return create(duration_, endX_, endY_); }

protected:
    ScaleTo() = default;
    float endX_ = 1, endY_ = 1;
    float startX_ = 1, startY_ = 1;
    float deltaX_ = 0, deltaY_ = 0;
};

}  // namespace engine
