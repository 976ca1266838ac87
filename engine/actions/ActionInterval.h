// An action spread over its duration. Time starts when the action starts: each
// step adds its dt and calls update() with the elapsed share of the duration,
// clamped to [0, 1]; the step that reaches the duration calls update(1).
#pragma once

#include "engine/actions/Action.h"

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    // A zero duration is treated as the smallest positive one, so the first step finishes.
    bool initWithDuration(float duration);
    float getElapsed() const { return elapsed_; }

    bool isDone() const override { return elapsed_ >= duration_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInterval* copy() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
    ActionInterval() = default;
    float elapsed_ = 0;
};

}  // namespace engine
