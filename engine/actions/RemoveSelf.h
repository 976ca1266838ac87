// Removes the node from its parent at once, with or without cleanup.
#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);  // autoreleased
    void update(float t) override;
    RemoveSelf* copy() const override { return create(cleanup_); }

protected:
    RemoveSelf() = default;

private:
    bool cleanup_ = true;
};

}  // namespace engine
