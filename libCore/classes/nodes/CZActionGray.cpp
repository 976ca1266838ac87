/*
 * Holds an on/off flag and writes it to the sprite's grey effect when the action updates.
 */
#include "nodes/CZActionGray.h"

#include "nodes/CZSprite.h"

CZActionGray* CZActionGray::create(bool gray) {
    auto* action = new CZActionGray();
    action->initWithGray(gray);
    action->autorelease();
    return action;
}

bool CZActionGray::initWithGray(bool gray) {
    m_gray = gray;
    return true;
}

void CZActionGray::update(float) {
    if (auto* sprite = dynamic_cast<CZSprite*>(target_)) sprite->setGrayed(m_gray);
}

CZActionGray* CZActionGray::copyInto(CZActionGray* copy) const {
    if (!copy) return create(m_gray);
    copy->initWithGray(m_gray);
    return copy;
}

CZActionGray* CZActionGray::reverse() const {
    // Negates the flag rather than restoring a saved state: reversing "on" switches grey off even
    // for a sprite that was grey beforehand.
    return create(!m_gray);
}
