// Moves the blur size of a CZSprite from its value at the start to a target
// over the duration. Any other target is left alone.
#pragma once

#include "engine/actions/ActionInterval.h"

class CZActionBlurSizeTo : public engine::ActionInterval {
public:
    static CZActionBlurSizeTo* create(float duration, float to);  // autoreleased
    // The target is stored only when the engine's interval initialiser succeeds.
    bool initWithDuration(float duration, float to);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    CZActionBlurSizeTo* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's duration and target, or a new
    // autoreleased one when none is supplied.
    CZActionBlurSizeTo* copyInto(CZActionBlurSizeTo* copy) const;

    float getTo() const { return m_to; }
    float getFrom() const { return m_from; }

protected:
    CZActionBlurSizeTo() = default;

    float m_to = 0;
    float m_from = 0;
};
