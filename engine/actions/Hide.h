// Hides the node at once.
#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

class Hide : public ActionInstant {
public:
    static Hide* create();  // autoreleased
    void update(float t) override;
    Hide* copy() const override { return create(); }
    ActionInstant* reverse() const override;  // a Show

protected:
    Hide() = default;
};

}  // namespace engine
