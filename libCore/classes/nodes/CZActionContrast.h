// Sets the contrast of a CZSprite at once. Any other target is left alone.
#pragma once

#include "engine/actions/ActionInstant.h"

class CZActionContrast : public engine::ActionInstant {
public:
    static CZActionContrast* create(float contrast);  // autoreleased
    bool initWithContrast(float contrast);
    void update(float t) override;
    CZActionContrast* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's value, or a new autoreleased one when
    // none is supplied.
    CZActionContrast* copyInto(CZActionContrast* copy) const;
    float getContrast() const { return m_contrast; }

protected:
    CZActionContrast() = default;

    float m_contrast = 0;
};
