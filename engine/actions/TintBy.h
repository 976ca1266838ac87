// Shifts the colour of a node with colour by signed amounts over the duration;
// each channel is clamped to 0..255. A node without colour is left alone.
#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"

namespace engine {

class NodeRGBA;

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t red, int16_t green,
                          int16_t blue);  // autoreleased
    bool initWithDuration(float duration, int16_t red, int16_t green, int16_t blue);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* copy() const override { return create(duration_, deltaR_, deltaG_, deltaB_); }
    TintBy* reverse() const override {
        return create(duration_, static_cast<int16_t>(-deltaR_), static_cast<int16_t>(-deltaG_),
                      static_cast<int16_t>(-deltaB_));
    }

protected:
    TintBy() = default;

private:
    NodeRGBA* coloured() const;
    int16_t deltaR_ = 0, deltaG_ = 0, deltaB_ = 0;
    int16_t fromR_ = 0, fromG_ = 0, fromB_ = 0;
};

}  // namespace engine
