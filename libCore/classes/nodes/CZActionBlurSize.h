// Sets the blur size of a CZSprite at once. Any other target is left alone.
#pragma once

#include "engine/actions/ActionInstant.h"

class CZActionBlurSize : public engine::ActionInstant {
public:
    static CZActionBlurSize* create(float blurSize);  // autoreleased
    bool initWithBlurSize(float blurSize);
    void update(float t) override;
    CZActionBlurSize* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's value, or a new autoreleased one when
    // none is supplied.
    CZActionBlurSize* copyInto(CZActionBlurSize* copy) const;
    float getBlurSize() const { return m_blurSize; }

protected:
    CZActionBlurSize() = default;

    float m_blurSize = 0;
};
