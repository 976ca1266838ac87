/*
 * Interpolates the contrast between whole-number ends, starting from the value the sprite has when
 * the action starts.
 */
#include "nodes/CZActionContrastTo.h"

#include "nodes/CZSprite.h"

CZActionContrastTo* CZActionContrastTo::create(float duration, int to) {
    auto* action = new CZActionContrastTo();
    action->initWithDuration(duration, to);
    action->autorelease();
    return action;
}

bool CZActionContrastTo::initWithDuration(float duration, int to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    m_to = to;
    return true;
}

void CZActionContrastTo::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* sprite = dynamic_cast<CZSprite*>(target))
        m_from = static_cast<int>(sprite->getContrast());
}

void CZActionContrastTo::update(float t) {
    auto* sprite = dynamic_cast<CZSprite*>(target_);
    if (!sprite) return;
    // Truncated towards zero, so rising and falling values both lag slightly: 0 to -5 at t = 0.5
    // gives -2, not -3.
    sprite->setContrast(static_cast<float>(
        static_cast<int>(static_cast<float>(m_from) + static_cast<float>(m_to - m_from) * t)));
}

CZActionContrastTo* CZActionContrastTo::copyInto(CZActionContrastTo* copy) const {
    // The start value is not copied, because startWithTarget() reads it afresh from the sprite.
    if (!copy) return create(duration_, m_to);
    copy->initWithDuration(duration_, m_to);
    return copy;
}
