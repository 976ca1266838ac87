// A 4×4 float matrix, column-major (element row r, column c at index 4c + r), as
// glUniformMatrix4fv takes it untransposed.
#pragma once

#include "engine/base/Geometry.h"

namespace engine {

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 identity() { return Matrix4(); }
    static Matrix4 orthographic(float left, float right, float bottom, float top, float nearZ,
                                float farZ);
    // The 2D transform as a matrix acting on (x, y, z, 1).
    static Matrix4 fromAffine(const AffineTransform& t);
    static Matrix4 translation(float x, float y, float z);

    // this × other: other is applied first.
    Matrix4 operator*(const Matrix4& other) const;
    bool operator==(const Matrix4& other) const;
    // The point (x, y, 0, 1) through the matrix, divided by w.
    Point transformPoint(const Point& p) const;
};

}  // namespace engine
