// Changes the colour of a node with colour to a colour over the duration. A node
// without colour is left alone.
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Color.h"

namespace engine {

class NodeRGBA;

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green,
                          uint8_t blue);  // autoreleased
    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* copy() const override { return create(duration_, to_.r, to_.g, to_.b); }

protected:
    TintTo() = default;

private:
    NodeRGBA* coloured() const;
    Color3B to_;
    Color3B from_;
};

}  // namespace engine
