// Moves the brightness of a CZSprite from its value at the start (truncated to a
// whole number) to a whole-number target over the duration, in whole steps.
// Any other target is left alone.
#pragma once

#include "engine/actions/ActionInterval.h"

class CZActionBrightnessTo : public engine::ActionInterval {
public:
    static CZActionBrightnessTo* create(float duration, int to);  // autoreleased
    // The target is stored only when the engine's interval initialiser succeeds.
    bool initWithDuration(float duration, int to);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    CZActionBrightnessTo* copy() const override { return copyInto(nullptr); }
    // Gives the supplied action this one's duration and target, or a new
    // autoreleased one when none is supplied.
    CZActionBrightnessTo* copyInto(CZActionBrightnessTo* copy) const;

    int getTo() const { return m_to; }
    int getFrom() const { return m_from; }

protected:
    CZActionBrightnessTo() = default;

    int m_to = 0;
    int m_from = 0;
};
