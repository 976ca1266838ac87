// Fades a node with colour out to full transparency from its current opacity.
#pragma once

#include "engine/actions/FadeTo.h"

namespace engine {

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);  // autoreleased
    FadeOut* copy() const override { return create(duration_); }
    FadeTo* reverse() const override;  // a FadeIn

protected:
    FadeOut() = default;
};

}  // namespace engine
