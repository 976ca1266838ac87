/*
 * Holds one saturation value and writes it to the target when the action updates, whatever the
 * time argument.
 */
#include "nodes/CZActionSaturation.h"

#include "nodes/CZSprite.h"

CZActionSaturation* CZActionSaturation::create(float saturation) {
    auto* action = new CZActionSaturation();
    action->initWithSaturation(saturation);
    action->autorelease();
    return action;
}

bool CZActionSaturation::initWithSaturation(float saturation) {
    m_saturation = saturation;
    return true;
}

void CZActionSaturation::update(float) {
    if (auto* sprite = dynamic_cast<CZSprite*>(target_)) sprite->setSaturation(m_saturation);
}

CZActionSaturation* CZActionSaturation::copyInto(CZActionSaturation* copy) const {
    if (!copy) return create(m_saturation);
    // Overwrites the value the supplied action held before.
    copy->initWithSaturation(m_saturation);
    return copy;
}
