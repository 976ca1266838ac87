// Fades a node with colour to full opacity from its current one.
#pragma once

#include "engine/actions/FadeTo.h"

namespace engine {

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);  // autoreleased
    FadeIn* copy() const override { return create(duration_); }
    FadeTo* reverse() const override;  // a FadeOut

protected:
    FadeIn() = default;
};

}  // namespace engine
