/*
 * Reuses the base class's relative movement by turning the end position into a distance at start.
 */
#include "engine/actions/MoveTo.h"

#include "engine/nodes/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Point& position) {
    auto* action = new MoveTo();
    action->initWithDuration(duration, position);
    action->autorelease();
    return action;
}

bool MoveTo::initWithDuration(float duration, const Point& position) {
    end_ = position;
    return MoveBy::initWithDuration(duration, Point());
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The distance depends on where the node stands now, so each start recomputes it.
    delta_ = end_ - target->getPosition();
}

}  // namespace engine
