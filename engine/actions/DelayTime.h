// Waits: nothing happens during its duration. Used in sequences.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);  // autoreleased
    DelayTime* copy() const override { return create(duration_); }
    DelayTime* reverse() const override { return create(duration_); }

protected:
    DelayTime() = default;
};

}  // namespace engine
