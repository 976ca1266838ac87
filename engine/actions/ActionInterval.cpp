/*
 * Times an action by summing dt in elapsed_ and dividing by a duration that initWithDuration()
 * sets above zero.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>

namespace engine {

bool ActionInterval::initWithDuration(float duration) {
    // Negative and NaN durations end here too.
    duration_ = duration > 0 ? duration : FLT_EPSILON;
    elapsed_ = 0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
}

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    update(std::clamp(elapsed_ / duration_, 0.0f, 1.0f));
}

}  // namespace engine
