// Changes the opacity of a node with colour to a value over the duration. A node
// without colour is left alone.
#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"

namespace engine {

class NodeRGBA;

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);  // autoreleased
    bool initWithDuration(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* copy() const override { return create(duration_, to_); }

protected:
    FadeTo() = default;
    NodeRGBA* coloured() const;
    uint8_t to_ = 0;
    uint8_t from_ = 0;
};

}  // namespace engine
