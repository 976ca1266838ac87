// Sets the saturation of a CZSprite at once. Any other target is left alone.
#pragma once

#include "engine/actions/ActionInstant.h"

class CZActionSaturation : public engine::ActionInstant {
public:
    static CZActionSaturation* create(float saturation);  // autoreleased
    bool initWithSaturation(float saturation);
    void update(float t) override;
    CZActionSaturation* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's value, or a new autoreleased one when
    // none is supplied.
    CZActionSaturation* copyInto(CZActionSaturation* copy) const;
    float getSaturation() const { return m_saturation; }

protected:
    CZActionSaturation() = default;

    float m_saturation = 0;
};
