#include "engine/input/Touch.h"

#include "engine/director/Director.h"

namespace engine {

Touch* Touch::create() {
    Touch* touch = new Touch();
    touch->autorelease();
    return touch;
}

void Touch::setTouchInfo(int id, float x, float y) {
    id_ = id;
    previousPoint_ = started_ ? point_ : Point(x, y);
    point_ = Point(x, y);
    if (!started_) {
        startPoint_ = point_;
        started_ = true;
    }
}

Point Touch::getLocation() const {
    return Director::getInstance()->convertToGL(point_);
}

Point Touch::getPreviousLocation() const {
    return Director::getInstance()->convertToGL(previousPoint_);
}

Point Touch::getStartLocation() const {
    return Director::getInstance()->convertToGL(startPoint_);
}

}  // namespace engine
