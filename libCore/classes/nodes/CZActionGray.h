// Switches the grey effect of a CZSprite on or off at once. Any other target is left alone.
#pragma once

#include "engine/actions/ActionInstant.h"

class CZActionGray : public engine::ActionInstant {
public:
    static CZActionGray* create(bool gray);  // autoreleased
    bool initWithGray(bool gray);
    void update(float t) override;
    CZActionGray* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's value, or a new autoreleased one when
    // none is supplied.
    CZActionGray* copyInto(CZActionGray* copy) const;
    // A new grey action with the flag negated, autoreleased.
    CZActionGray* reverse() const override;

    bool getGray() const { return m_gray; }

protected:
    CZActionGray() = default;

    bool m_gray = false;
};
