/*
 * Interpolates opacity linearly from the value read when the action starts to the one given at
 * creation.
 */
#include "engine/actions/FadeTo.h"

#include "engine/nodes/NodeRGBA.h"

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new FadeTo();
    action->initWithDuration(duration, opacity);
    action->autorelease();
    return action;
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    to_ = opacity;
    return ActionInterval::initWithDuration(duration);
}

NodeRGBA* FadeTo::coloured() const {
    return dynamic_cast<NodeRGBA*>(target_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (NodeRGBA* node = coloured()) from_ = node->getOpacity();
}

void FadeTo::update(float t) {
    if (NodeRGBA* node = coloured()) {
        // The difference is computed as int, so it may be negative: from 200 to 100 at t = 0.5
        // gives 200 - 50 = 150.
        node->setOpacity(static_cast<uint8_t>(from_ + (to_ - from_) * t));
    }
}

}  // namespace engine
