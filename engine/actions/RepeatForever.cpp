/*
 * Passes the frame time on to one inner interval action and starts that action again on the same
 * target when it reports that it is done.
 */
#include "engine/actions/RepeatForever.h"

namespace engine {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* repeat = new RepeatForever();
    if (!repeat->initWithAction(action)) {
        delete repeat;
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action) return false;
    action->retain();
    inner_ = action;
    lead_ = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    if (!inner_->isDone()) return;
    // Taken before the stop and restart, while the inner action still holds the time of the
    // finished round. With a duration of 1 and 1.25 elapsed, 0.25 goes into the new round; an
    // overshoot of a whole round or more is dropped.
    float overshoot = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target_);
    // A round shorter than the frame would loop for ever here; one restart per frame.
    if (overshoot > 0) inner_->step(overshoot < inner_->getDuration() ? overshoot : 0);
}

RepeatForever* RepeatForever::copy() const {
    return create(inner_->copy());
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* reversed = inner_->reverse();
    return reversed ? create(reversed) : nullptr;
}

}  // namespace engine
