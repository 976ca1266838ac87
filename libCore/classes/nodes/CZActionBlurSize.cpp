/*
 * Holds one blur size and writes it to the target when the action updates, whatever the time
 * argument.
 */
#include "nodes/CZActionBlurSize.h"

#include "nodes/CZSprite.h"

CZActionBlurSize* CZActionBlurSize::create(float blurSize) {
    auto* action = new CZActionBlurSize();
    action->initWithBlurSize(blurSize);
    action->autorelease();
    return action;
}

bool CZActionBlurSize::initWithBlurSize(float blurSize) {
    m_blurSize = blurSize;
    return true;
}

void CZActionBlurSize::update(float) {
    // The cast also yields null for a null target, so nothing happens without a sprite.
    if (auto* sprite = dynamic_cast<CZSprite*>(target_)) sprite->setBlurSize(m_blurSize);
}

CZActionBlurSize* CZActionBlurSize::copyInto(CZActionBlurSize* copy) const {
    if (!copy) return create(m_blurSize);
    copy->initWithBlurSize(m_blurSize);
    return copy;
}
