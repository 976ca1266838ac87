/*
 * Interpolates the saturation between whole-number ends, starting from the value the sprite has
 * when the action starts.
 */
#include "nodes/CZActionSaturationTo.h"

#include "nodes/CZSprite.h"

CZActionSaturationTo* CZActionSaturationTo::create(float duration, int to) {
    auto* action = new CZActionSaturationTo();
    action->initWithDuration(duration, to);
    action->autorelease();
    return action;
}

bool CZActionSaturationTo::initWithDuration(float duration, int to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    m_to = to;
    return true;
}

void CZActionSaturationTo::startWithTarget(engine::Node* target) {
    // The base class goes first so that its own start bookkeeping is done before the sprite is
    // read.
    ActionInterval::startWithTarget(target);
    if (auto* sprite = dynamic_cast<CZSprite*>(target))
        m_from = static_cast<int>(sprite->getSaturation());
}

void CZActionSaturationTo::update(float t) {
    auto* sprite = dynamic_cast<CZSprite*>(target_);
    if (!sprite) return;
    // Each step is computed from the two ends, not from the previous step, so truncation does not
    // add up: 0 to 10 at t = 0.37 gives 3.
    sprite->setSaturation(static_cast<float>(
        static_cast<int>(static_cast<float>(m_from) + static_cast<float>(m_to - m_from) * t)));
}

CZActionSaturationTo* CZActionSaturationTo::copyInto(CZActionSaturationTo* copy) const {
    if (!copy) return create(duration_, m_to);
    copy->initWithDuration(duration_, m_to);
    return copy;
}
