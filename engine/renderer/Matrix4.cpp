/*
 * Builds and combines column-major 4x4 matrices. A new Matrix4 is the identity, so each builder
 * sets only the elements that differ from it.
 */
#include "engine/renderer/Matrix4.h"

namespace engine {

// Maps the box to -1..1 on each axis: with left 0 and right 640, x = 640 gives 2 - 1 = 1 and x = 0
// gives -1. Opposite sides must differ, or this divides by zero.
Matrix4 Matrix4::orthographic(float left, float right, float bottom, float top, float nearZ,
                              float farZ) {
    Matrix4 r;
    r.m[0] = 2 / (right - left);
    r.m[5] = 2 / (top - bottom);
    r.m[10] = -2 / (farZ - nearZ);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Matrix4 Matrix4::fromAffine(const AffineTransform& t) {
    Matrix4 r;
    r.m[0] = t.a;
    r.m[1] = t.b;
    r.m[4] = t.c;
    r.m[5] = t.d;
    r.m[12] = t.tx;
    r.m[13] = t.ty;
    return r;
}

Matrix4 Matrix4::translation(float x, float y, float z) {
    Matrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    // A separate result lets an operand be assigned to, as in a = a * b.
    Matrix4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[4 * k + row] * o.m[4 * c + k];
            r.m[4 * c + row] = sum;
        }
    }
    return r;
}

bool Matrix4::operator==(const Matrix4& o) const {
    // Exact comparison, with no tolerance.
    for (int i = 0; i < 16; ++i) {
        if (m[i] != o.m[i]) return false;
    }
    return true;
}

Point Matrix4::transformPoint(const Point& p) const {
    float x = m[0] * p.x + m[4] * p.y + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[13];
    float w = m[3] * p.x + m[7] * p.y + m[15];
    // A w of 0 has no finite point, so x and y then stay undivided.
    if (w != 0 && w != 1) {
        x /= w;
        y /= w;
    }
    return Point(x, y);
}

}  // namespace engine
