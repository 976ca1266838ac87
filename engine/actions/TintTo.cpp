/*
 * Blends each channel from the colour read at the start to the stored end colour. The cast in
 * coloured tells whether the target has a colour at all.
 */
#include "engine/actions/TintTo.h"

#include "engine/nodes/NodeRGBA.h"

namespace engine {
namespace {

uint8_t mix(uint8_t from, uint8_t to, float t) {
    // The difference is taken as int, so a channel can fall: 200 to 100 at t 0.25 gives 175. For t
    // in 0..1 the result stays between the two ends and needs no clamp.
    return static_cast<uint8_t>(from + (to - from) * t);
}

}  // namespace

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* action = new TintTo();
    action->initWithDuration(duration, red, green, blue);
    action->autorelease();
    return action;
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    to_ = Color3B(red, green, blue);
    return ActionInterval::initWithDuration(duration);
}

NodeRGBA* TintTo::coloured() const {
    return dynamic_cast<NodeRGBA*>(target_);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (NodeRGBA* node = coloured()) from_ = node->getColor();
}

void TintTo::update(float t) {
    if (NodeRGBA* node = coloured()) {
        node->setColor(
            Color3B(mix(from_.r, to_.r, t), mix(from_.g, to_.g, t), mix(from_.b, to_.b, t)));
    }
}

}  // namespace engine
