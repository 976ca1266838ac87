/*
 * Maps the progress of the whole onto rounds of one inner action, which is started, driven to its
 * end and stopped round by round. startWithTarget has to come before update, since it clears the
 * round count and starts the first round.
 */
#include "engine/actions/Repeat.h"

#include <cmath>

namespace engine {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    auto* repeat = new Repeat();
    if (!repeat->initWithAction(action, times)) {
        delete repeat;
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (!action || times == 0) return false;
    action->retain();
    inner_ = action;
    lead_ = action;
    times_ = times;
    return initWithDuration(action->getDuration() * times);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    inner_->startWithTarget(target);
    innerRunning_ = true;
}

void Repeat::stop() {
    // After the last round update has already stopped the inner action; the flag keeps it from
    // being stopped twice.
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // Progress counted in rounds of the inner action.
    const float rounds = t >= 1 ? static_cast<float>(times_) : t * times_;
    // With times_ 3 and t 0.5, rounds is 1.5: the first round is closed, the second started and
    // set to 0.5. A long frame can close several rounds in one call.
    while (completed_ < times_ && rounds >= completed_ + 1) {
        inner_->update(1);
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
        if (completed_ < times_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
    }
    if (completed_ < times_) inner_->update(rounds - completed_);
}

Repeat* Repeat::copy() const {
    return create(inner_->copy(), times_);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* reversed = inner_->reverse();
    return reversed ? create(reversed, times_) : nullptr;
}

}  // namespace engine
