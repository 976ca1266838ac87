/*
 * Adds a share of signed amounts to the colour read at the start, working from that colour in each
 * update so that clamping and rounding do not build up.
 */
#include "engine/actions/TintBy.h"

#include <algorithm>

#include "engine/nodes/NodeRGBA.h"

namespace engine {
namespace {

uint8_t shifted(int16_t from, int16_t delta, float t) {
    // Clamped before it is narrowed to a byte: 200 with delta 100 gives 250 at t 0.5, and at t 1
    // the 300 becomes 255 instead of wrapping to 44.
    return static_cast<uint8_t>(std::clamp(static_cast<int>(from + delta * t), 0, 255));
}

}  // namespace

TintBy* TintBy::create(float duration, int16_t red, int16_t green, int16_t blue) {
    auto* action = new TintBy();
    action->initWithDuration(duration, red, green, blue);
    action->autorelease();
    return action;
}

bool TintBy::initWithDuration(float duration, int16_t red, int16_t green, int16_t blue) {
    deltaR_ = red;
    deltaG_ = green;
    deltaB_ = blue;
    return ActionInterval::initWithDuration(duration);
}

NodeRGBA* TintBy::coloured() const {
    return dynamic_cast<NodeRGBA*>(target_);
}

void TintBy::startWithTarget(Node* target) {
    // Has to come first, since coloured looks at target_.
    ActionInterval::startWithTarget(target);
    if (NodeRGBA* node = coloured()) {
        const Color3B& c = node->getColor();
        fromR_ = c.r;
        fromG_ = c.g;
        fromB_ = c.b;
    }
}

void TintBy::update(float t) {
    if (NodeRGBA* node = coloured()) {
        node->setColor(Color3B(shifted(fromR_, deltaR_, t), shifted(fromG_, deltaG_, t),
                               shifted(fromB_, deltaB_, t)));
    }
}

}  // namespace engine
