// One finger on the screen. Locations are kept in screen pixels (origin top
// left) as the platform reports them; the getters without "InView" answer design
// points (origin bottom left) through the converter that the director, above
// this area, registers for its view.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
public:
    static Touch* create();  // autoreleased, all fields zero
    // Screen pixels to design points; without one, points are left as they are.
    using LocationConverter = Point (*)(const Point& screenPoint);
    static void setLocationConverter(LocationConverter converter);

    int getId() const { return id_; }
    // Moves the touch: the old location becomes the previous one. The first call
    // also sets the start location.
    void setTouchInfo(int id, float x, float y);

    Point getLocationInView() const { return point_; }
    Point getPreviousLocationInView() const { return previousPoint_; }
    Point getStartLocationInView() const { return startPoint_; }
    Point getLocation() const;
    Point getPreviousLocation() const;
    Point getStartLocation() const;
    // From the previous location to the current one, in design points.
    Point getDelta() const { return getLocation() - getPreviousLocation(); }

protected:
    Touch() = default;

private:
    int id_ = 0;
    bool started_ = false;
    Point point_;
    Point previousPoint_;
    Point startPoint_;
};

// Stands where handlers take an event; the engine passes none.
class Event : public Ref {
protected:
    Event() = default;
};

}  // namespace engine
