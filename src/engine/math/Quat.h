// Rotations as unit quaternions. A rotation by theta about an axis uses the
// right-hand-rule matrix (+90 about y takes +z to +x; +90 about x takes +z to -y).
// Euler angles (x, y, z) compose as R(y) * R(x) * R(z) and read back in [0, 360).
#pragma once
#include "engine/math/Vec.h"

namespace eng {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {}; }
    /// Rotation by `degrees` about `axis` (normalised here).
    static Quat angleAxis(float degrees, const Vec3& axis);
    /// Rotation from Euler degrees: z first, then x, then y.
    static Quat euler(float x, float y, float z);
    static Quat euler(const Vec3& e) { return euler(e.x, e.y, e.z); }
    /// Rotation whose forward is `forward` and whose up lies in the plane of `forward` and `up`.
    static Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());
    /// Rotation taking direction `from` to direction `to` along the shortest arc.
    static Quat fromToRotation(const Vec3& from, const Vec3& to);

    /// Euler degrees in [0, 360), x taken in [-90, 90] before wrapping.
    Vec3 eulerAngles() const;
    Quat normalized() const;
    Quat inverse() const { return {-x, -y, -z, w}; }

    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vec3 operator*(const Vec3& v) const {
        // v + 2w(u x v) + 2u x (u x v)
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    constexpr bool operator==(const Quat&) const = default;
};

constexpr float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Normalized linear interpolation, taking the short way round.
Quat nlerp(const Quat& a, const Quat& b, float t);
/// Spherical interpolation of rotations.
Quat slerp(const Quat& a, const Quat& b, float t);
/// Angle in degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b);

}  // namespace eng
