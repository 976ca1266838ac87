/*
 * Holds one brightness value and writes it to the target when the action updates, whatever the
 * time argument.
 */
#include "nodes/CZActionBrightness.h"

#include "nodes/CZSprite.h"

CZActionBrightness* CZActionBrightness::create(float brightness) {
    auto* action = new CZActionBrightness();
    action->initWithBrightness(brightness);
    action->autorelease();
    return action;
}

bool CZActionBrightness::initWithBrightness(float brightness) {
    m_brightness = brightness;
    return true;
}

void CZActionBrightness::update(float) {
    if (auto* sprite = dynamic_cast<CZSprite*>(target_)) sprite->setBrightness(m_brightness);
}

CZActionBrightness* CZActionBrightness::copyInto(CZActionBrightness* copy) const {
    // The copy takes the value only; the target is not passed on.
    if (!copy) return create(m_brightness);
    copy->initWithBrightness(m_brightness);
    return copy;
}
