/*
 * Passes each touch straight to the layer's handler for the same phase, with a null event that the
 * handler must not read. Without a layer the began call answers false and the others do nothing.
 */
#include "nodes/LayerTouchDispatcher.h"

#include "engine/nodes/Layer.h"

// A null layer is ignored: the arguments come from scripts.
bool LayerTouchDispatcher::ccTouchBegan(engine::Layer* layer, engine::Touch* touch) {
    return layer ? layer->ccTouchBegan(touch, nullptr) : false;
}

void LayerTouchDispatcher::ccTouchMoved(engine::Layer* layer, engine::Touch* touch) {
    if (layer) layer->ccTouchMoved(touch, nullptr);
}

void LayerTouchDispatcher::ccTouchEnded(engine::Layer* layer, engine::Touch* touch) {
    if (layer) layer->ccTouchEnded(touch, nullptr);
}

void LayerTouchDispatcher::ccTouchCancelled(engine::Layer* layer, engine::Touch* touch) {
    if (layer) layer->ccTouchCancelled(touch, nullptr);
}
