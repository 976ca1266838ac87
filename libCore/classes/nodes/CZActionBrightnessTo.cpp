/*
 * Interpolates the brightness between whole-number ends, starting from the value the sprite has
 * when the action starts.
 */
#include "nodes/CZActionBrightnessTo.h"

#include "nodes/CZSprite.h"

CZActionBrightnessTo* CZActionBrightnessTo::create(float duration, int to) {
    auto* action = new CZActionBrightnessTo();
    action->initWithDuration(duration, to);
    action->autorelease();
    return action;
}

bool CZActionBrightnessTo::initWithDuration(float duration, int to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    m_to = to;
    return true;
}

void CZActionBrightnessTo::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    // Another kind of target leaves the start value unchanged, which does no harm since update()
    // skips such targets too.
    if (auto* sprite = dynamic_cast<CZSprite*>(target))
        m_from = static_cast<int>(sprite->getBrightness());
}

void CZActionBrightnessTo::update(float t) {
    auto* sprite = dynamic_cast<CZSprite*>(target_);
    if (!sprite) return;
    // The inner cast drops the fraction towards zero: from 10 to 15 at t = 0.5 gives 12.5, so 12
    // is set. At t = 1 the target is reached exactly.
    sprite->setBrightness(static_cast<float>(
        static_cast<int>(static_cast<float>(m_from) + static_cast<float>(m_to - m_from) * t)));
}

CZActionBrightnessTo* CZActionBrightnessTo::copyInto(CZActionBrightnessTo* copy) const {
    if (!copy) return create(duration_, m_to);
    copy->initWithDuration(duration_, m_to);
    return copy;
}
