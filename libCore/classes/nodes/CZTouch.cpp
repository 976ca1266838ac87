/*
 * Makes a touch with new and hands it to the autorelease pool.
 */
#include "nodes/CZTouch.h"

CZTouch* CZTouch::create() {
    auto* touch = new CZTouch();
    touch->autorelease();
    return touch;
}
