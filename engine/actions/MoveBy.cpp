/*
 * Places the node at a start point plus the elapsed share of the distance, shifting that start by
 * outside movement.
 */
#include "engine/actions/MoveBy.h"

#include "engine/nodes/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Point& delta) {
    auto* action = new MoveBy();
    action->initWithDuration(duration, delta);
    action->autorelease();
    return action;
}

bool MoveBy::initWithDuration(float duration, const Point& delta) {
    delta_ = delta;
    return ActionInterval::initWithDuration(duration);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    previous_ = start_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // If the last update left x at 10 and it is now 13, the start moves by 3.
    start_ = start_ + (target_->getPosition() - previous_);
    Point next = start_ + delta_ * t;
    target_->setPosition(next);
    previous_ = next;
}

}  // namespace engine
