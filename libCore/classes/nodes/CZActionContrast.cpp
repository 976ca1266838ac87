/*
 * Holds one contrast value and writes it to the target when the action updates, whatever the time
 * argument.
 */
#include "nodes/CZActionContrast.h"

#include "nodes/CZSprite.h"

CZActionContrast* CZActionContrast::create(float contrast) {
    auto* action = new CZActionContrast();
    action->initWithContrast(contrast);
    action->autorelease();
    return action;
}

bool CZActionContrast::initWithContrast(float contrast) {
    m_contrast = contrast;
    return true;
}

void CZActionContrast::update(float) {
    // A target of another type, or none, fails the cast and is skipped.
    if (auto* sprite = dynamic_cast<CZSprite*>(target_)) sprite->setContrast(m_contrast);
}

CZActionContrast* CZActionContrast::copyInto(CZActionContrast* copy) const {
    if (!copy) return create(m_contrast);
    copy->initWithContrast(m_contrast);
    return copy;
}
