/*
 * Sets the target invisible in update, without keeping the earlier state; the reverse is a new
 * Show.
 */
#include "engine/actions/Hide.h"

#include "engine/actions/Show.h"
#include "engine/nodes/Node.h"

namespace engine {

Hide* Hide::create() {
    auto* action = new Hide();
    action->autorelease();
    return action;
}

void Hide::update(float t) {
    if (target_) target_->setVisible(false);
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

}  // namespace engine
