// Multiplies the node's scale by a factor over the duration.
#pragma once

#include "engine/actions/ScaleTo.h"

namespace engine {

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);  // autoreleased
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    ScaleBy* copy() const override { return create(duration_, endX_, endY_); }
    // Null when a factor is zero.
    ScaleBy* reverse() const override;

protected:
    ScaleBy() = default;
};

}  // namespace engine
