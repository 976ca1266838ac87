// Turns the node by an angle (degrees, clockwise) over the duration.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);  // autoreleased
    bool initWithDuration(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* copy() const override { return create(duration_, delta_); }
    RotateBy* reverse() const override { return create(duration_, -delta_); }

protected:
    RotateBy() = default;

private:
    float delta_ = 0;
    float start_ = 0;
};

}  // namespace engine
