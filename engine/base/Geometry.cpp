/*
 * Does the matrix work behind the transforms: building a rotation, bounding a transformed
 * rectangle, chaining and inverting. Results are new values; the operands stay as they were.
 */
#include "engine/base/Geometry.h"

#include <algorithm>

namespace engine {

const Point Point::ZERO{};
const Size Size::ZERO{};
const Rect Rect::ZERO{};
const AffineTransform AffineTransform::IDENTITY{};

AffineTransform AffineTransform::rotationDegrees(float degrees) {
    // Negated because a positive angle turns anticlockwise when y points up. With 90 degrees, (1,
    // 0) goes to (0, -1).
    const float radians = -degrees * 3.14159265358979323846f / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    // All four corners are needed, since a rotation can make any of them the extreme one. A 2 by 1
    // rectangle at the origin turned by 90 degrees becomes {0, -2, 1, 2}.
    const Point corners[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                              apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransform::then(const AffineTransform& o) const {
    // Order matters: translation(10, 0).then(scaling(2, 2)) has tx 20, while the reverse has tx
    // 10.
    return {o.a * a + o.c * b, o.b * a + o.d * b,          o.a * c + o.c * d,
            o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

AffineTransform AffineTransform::inverted() const {
    const float det = a * d - b * c;
    if (det == 0) return *this;
    const float inv = 1.0f / det;
    // For {2, 0, 0, 2, 10, 0} the determinant is 4, giving a scale of 0.5 and tx of -5: x = 1 maps
    // to 12, and back to 1.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

}  // namespace engine
