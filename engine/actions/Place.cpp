/*
 * Puts the target at the stored position in update, replacing whatever position it had.
 */
#include "engine/actions/Place.h"

#include "engine/nodes/Node.h"

namespace engine {

Place* Place::create(const Point& position) {
    auto* action = new Place();
    action->position_ = position;
    action->autorelease();
    return action;
}

void Place::update(float t) {
    if (target_) target_->setPosition(position_);
}

}  // namespace engine
