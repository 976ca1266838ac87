/*
 * Switches the target's visibility on in update, whatever t is, and does nothing when there is no
 * target.
 */
#include "engine/actions/Show.h"

#include "engine/actions/Hide.h"
#include "engine/nodes/Node.h"

namespace engine {

Show* Show::create() {
    auto* action = new Show();
    action->autorelease();
    return action;
}

void Show::update(float t) {
    if (target_) target_->setVisible(true);
}

ActionInstant* Show::reverse() const {
    return Hide::create();
}

}  // namespace engine
