// Moves the node by a distance over the duration. Movement that something else
// gives the node meanwhile is kept: the action adds its share on top.
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Point& delta);  // autoreleased
    bool initWithDuration(float duration, const Point& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* copy() const override { return create(duration_, delta_); }
    MoveBy* reverse() const override { return create(duration_, -delta_); }

protected:
    MoveBy() = default;
    Point delta_;
    Point start_;
    Point previous_;
};

}  // namespace engine
