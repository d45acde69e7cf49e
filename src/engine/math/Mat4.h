// Column-major 4x4 matrices for transforms and projections (OpenGL clip space).
#pragma once
#include "engine/math/Quat.h"

namespace eng {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    static Mat4 identity() { return {}; }
    static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
    /// Left-handed perspective: the camera looks along +z; depth maps to [-1, 1].
    static Mat4 perspective(float fovYDegrees, float aspect, float near, float far);
    static Mat4 orthographic(float left, float right, float bottom, float top, float near, float far);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 transformVector(const Vec3& v) const;
    /// Full projective transform: returns (x, y, z) / w and writes w.
    Vec3 project(const Vec3& p, float* wOut = nullptr) const;
    Mat4 inverse() const;
};

}  // namespace eng
