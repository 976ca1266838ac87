// Turns the node to an angle (degrees, clockwise) the short way round.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);  // autoreleased
    bool initWithDuration(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* copy() const override { return create(duration_, end_); }

protected:
    RotateTo() = default;

private:
    float end_ = 0;
    float start_ = 0;
    float delta_ = 0;
};

}  // namespace engine
