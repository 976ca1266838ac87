// Hands a touch to a layer's own one-touch handlers, so that a script can feed a
// layer touches it made itself (CZTouch). No event is passed.
#pragma once

namespace engine {
class Layer;
class Touch;
}  // namespace engine

class LayerTouchDispatcher {
public:
    // The layer's answer: whether it claims the touch.
    static bool ccTouchBegan(engine::Layer* layer, engine::Touch* touch);
    static void ccTouchMoved(engine::Layer* layer, engine::Touch* touch);
    static void ccTouchEnded(engine::Layer* layer, engine::Touch* touch);
    static void ccTouchCancelled(engine::Layer* layer, engine::Touch* touch);
};
