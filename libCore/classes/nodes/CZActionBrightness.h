// Sets the brightness of a CZSprite at once. Any other target is left alone.
#pragma once

#include "engine/actions/ActionInstant.h"

class CZActionBrightness : public engine::ActionInstant {
public:
    static CZActionBrightness* create(float brightness);  // autoreleased
    bool initWithBrightness(float brightness);
    void update(float t) override;
    CZActionBrightness* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's value, or a new autoreleased one when
    // none is supplied.
    CZActionBrightness* copyInto(CZActionBrightness* copy) const;
    float getBrightness() const { return m_brightness; }

protected:
    CZActionBrightness() = default;

    float m_brightness = 0;
};
