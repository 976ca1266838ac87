/*
 * Interpolates linearly between the blur size read when the action starts and the stored target
 * value.
 */
#include "nodes/CZActionBlurSizeTo.h"

#include "nodes/CZSprite.h"

CZActionBlurSizeTo* CZActionBlurSizeTo::create(float duration, float to) {
    auto* action = new CZActionBlurSizeTo();
    action->initWithDuration(duration, to);
    action->autorelease();
    return action;
}

bool CZActionBlurSizeTo::initWithDuration(float duration, float to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    m_to = to;
    return true;
}

void CZActionBlurSizeTo::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start, not at creation, so changes made to the sprite in between are respected.
    if (auto* sprite = dynamic_cast<CZSprite*>(target)) m_from = sprite->getBlurSize();
}

void CZActionBlurSizeTo::update(float t) {
    auto* sprite = dynamic_cast<CZSprite*>(target_);
    if (!sprite) return;
    // From 2 to 10, t = 0.25 gives 4. The factor is not clamped here.
    sprite->setBlurSize(m_from + (m_to - m_from) * t);
}

CZActionBlurSizeTo* CZActionBlurSizeTo::copyInto(CZActionBlurSizeTo* copy) const {
    if (!copy) return create(duration_, m_to);
    copy->initWithDuration(duration_, m_to);
    return copy;
}
