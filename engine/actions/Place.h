// Puts the node at a position at once.
#pragma once

#include "engine/actions/ActionInstant.h"
#include "engine/base/Geometry.h"

namespace engine {

class Place : public ActionInstant {
public:
    static Place* create(const Point& position);  // autoreleased
    void update(float t) override;
    Place* copy() const override { return create(position_); }

protected:
    Place() = default;

private:
    Point position_;
};

}  // namespace engine
