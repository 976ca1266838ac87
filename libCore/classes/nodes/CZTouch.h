// A touch object that scripts can make and fill themselves, to feed
// LayerTouchDispatcher.
#pragma once

#include "engine/input/Touch.h"

class CZTouch : public engine::Touch {
public:
    // Autoreleased, all fields zero.
    static CZTouch* create();

protected:
    CZTouch() = default;
};
