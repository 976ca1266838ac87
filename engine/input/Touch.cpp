/*
 * Keeps screen points as given and converts them each time a design-point getter is called,
 * through one converter shared by all touches, so changing it also changes what existing touches
 * answer.
 */
#include "engine/input/Touch.h"

namespace engine {
namespace {

Touch::LocationConverter converter = nullptr;

Point toDesign(const Point& screenPoint) {
    return converter ? converter(screenPoint) : screenPoint;
}

}  // namespace

void Touch::setLocationConverter(LocationConverter newConverter) {
    converter = newConverter;
}

Touch* Touch::create() {
    Touch* touch = new Touch();
    touch->autorelease();
    return touch;
}

void Touch::setTouchInfo(int id, float x, float y) {
    id_ = id;
    // A first call has no older location, so previous equals current and getDelta() is zero.
    previousPoint_ = started_ ? point_ : Point(x, y);
    point_ = Point(x, y);
    if (!started_) {
        startPoint_ = point_;
        started_ = true;
    }
}

Point Touch::getLocation() const {
    return toDesign(point_);
}

Point Touch::getPreviousLocation() const {
    return toDesign(previousPoint_);
}

Point Touch::getStartLocation() const {
    return toDesign(startPoint_);
}

}  // namespace engine
