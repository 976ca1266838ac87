// Makes the node visible at once.
#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

class Show : public ActionInstant {
public:
    static Show* create();  // autoreleased
    void update(float t) override;
    Show* copy() const override { return create(); }
    ActionInstant* reverse() const override;  // a Hide

protected:
    Show() = default;
};

}  // namespace engine
