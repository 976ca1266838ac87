// Points, sizes, rectangles and 2D affine transforms, in points (floats).
#pragma once

#include <cmath>

namespace engine {

// Used both as a position and as a vector. Equality is exact, with no tolerance, so two results
// that differ only by rounding are unequal.
struct Point {
    float x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(float px, float py) : x(px), y(py) {}
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    Point operator*(float s) const { return {x * s, y * s}; }
    Point operator-() const { return {-x, -y}; }
    bool equals(const Point& o) const { return x == o.x && y == o.y; }
    bool operator==(const Point& o) const { return equals(o); }
    bool operator!=(const Point& o) const { return !equals(o); }
    float dot(const Point& o) const { return x * o.x + y * o.y; }
    // The z part of the 3D cross product. Its sign tells the side: (1, 0) with (0, 1) gives 1,
    // swapped it gives -1, and parallel vectors give 0.
    float cross(const Point& o) const { return x * o.y - y * o.x; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Point& o) const { return (*this - o).length(); }
    static const Point ZERO;
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    bool equals(const Size& o) const { return width == o.width && height == o.height; }
    bool operator==(const Size& o) const { return equals(o); }
    bool operator!=(const Size& o) const { return !equals(o); }
    static const Size ZERO;
};

// The far edges are computed from origin and size, not stored. Sizes are not normalised: with a
// width of -5, getMaxX() lies below getMinX() and containsPoint() is false for every point.
struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Point& o, const Size& s) : origin(o), size(s) {}
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }
    // All four edges count as inside, so a point on the border shared by two neighbouring
    // rectangles is in both.
    bool containsPoint(const Point& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // True unless one rectangle lies wholly beyond the other on some axis. Touching is enough: x
    // ranges 0..10 and 10..15 overlap, because 10 < 10 is false.
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    bool equals(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator==(const Rect& r) const { return equals(r); }
    static const Rect ZERO;
};

// [ a  c  tx ]
// [ b  d  ty ]   x' = a*x + c*y + tx,  y' = b*x + d*y + ty
struct AffineTransform {
    // The defaults are the identity. The factories fill these by position in brace lists, so
    // changing the order changes what every list means.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise for positive degrees, as the engine's rotation property is.
    static AffineTransform rotationDegrees(float degrees);

    Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out tx and ty, as a size has no position. The result can be negative: (2, 1) turned
    // by 90 degrees gives (1, -2). Use applyToRect() for a true extent.
    Size applyToSize(const Size& s) const {
        return {a * s.width + c * s.height, b * s.width + d * s.height};
    }
    Rect applyToRect(const Rect& r) const;  // bounding box of the transformed rectangle
    // This transform followed by other (other applied to the result of this).
    AffineTransform then(const AffineTransform& other) const;
    // A transform with a determinant of 0, such as a scale of 0 on one axis, has no inverse and
    // comes back unchanged; a caller that must know has to test for it.
    AffineTransform inverted() const;
    // Compares exactly, so a chain of rotations that should cancel out may still answer false
    // through rounding.
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

    // Initialised from constants in Geometry.cpp, so it is ready before any code runs, other
    // files' static initialisers included.
    static const AffineTransform IDENTITY;
};

}  // namespace engine
