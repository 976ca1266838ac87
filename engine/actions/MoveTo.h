// Moves the node to a position over the duration.
#pragma once

#include "engine/actions/MoveBy.h"

namespace engine {

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Point& position);  // autoreleased
    bool initWithDuration(float duration, const Point& position);
    void startWithTarget(Node* target) override;
    MoveTo* copy() const override { return create(duration_, end_); }
    // A move to a place has no undo of its own.
    MoveTo* reverse() const override { return nullptr; }

protected:
    MoveTo() = default;
    Point end_;
};

}  // namespace engine
