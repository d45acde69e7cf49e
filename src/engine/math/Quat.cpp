#include "engine/math/Quat.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace eng {

Quat Quat::angleAxis(float degrees, const Vec3& axis) {
    Vec3 a = axis.normalized();
    if (a.sqrLength() == 0) return identity();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::euler(float ex, float ey, float ez) {
    return angleAxis(ey, Vec3::up()) * angleAxis(ex, Vec3::right()) * angleAxis(ez, Vec3::forward());
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return identity();
    return {x / l, y / l, z / l, w / l};
}

Vec3 Quat::eulerAngles() const {
    // M = Ry * Rx * Rz; forward column f = (cx sy, -sx, cx cy).
    Vec3 f = (*this) * Vec3::forward();
    Vec3 r = (*this) * Vec3::right();
    float cx = std::sqrt(f.x * f.x + f.z * f.z);
    float sx = -f.y;
    // atan2 keeps full precision near +-90, where asin(sx) is off by ~0.02 degrees.
    float ax = std::atan2(sx, cx);
    // Heading from forward; looking straight up or down it comes from the right axis,
    // which folds the roll into the heading (the roll then reads back as 0).
    float ay = cx > 1e-5f ? std::atan2(f.x, f.z) : std::atan2(-r.z, r.x);
    // Roll from the right axis with the heading taken out: Ry(-y) r = (cz, sz cx, sz sx).
    // Unlike atan2(r.y, u.y) it stays exact near the poles and matches the heading chosen.
    float cy = std::cos(ay), sy = std::sin(ay);
    Vec3 rr{cy * r.x - sy * r.z, r.y, sy * r.x + cy * r.z};
    float az = std::atan2(rr.y * cx + rr.z * sx, rr.x);
    return {wrapAngle360(ax * kRad2Deg), wrapAngle360(ay * kRad2Deg), wrapAngle360(az * kRad2Deg)};
}

Quat Quat::lookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0) return identity();
    Vec3 r = cross(up, f).normalized();
    // up parallel to forward (a rocket flying straight up): the least turn from +z, so
    // straight up reads back as (270, 0, 0) like straight down as (90, 0, 0).
    if (r.sqrLength() == 0) return fromToRotation(Vec3::forward(), f);
    Vec3 u = cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::fromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = dot(a, b);
    if (d > 0.999999f) return identity();
    if (d < -0.999999f) {
        Vec3 axis = cross(Vec3::right(), a);
        if (axis.sqrLength() < 1e-6f) axis = cross(Vec3::up(), a);
        return angleAxis(180.0f, axis);
    }
    Vec3 c = cross(a, b);
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    float s = dot(a, b) < 0 ? -1.0f : 1.0f;
    Quat q{a.x + (b.x * s - a.x) * t, a.y + (b.y * s - a.y) * t, a.z + (b.z * s - a.z) * t,
           a.w + (b.w * s - a.w) * t};
    return q.normalized();
}

Quat slerp(const Quat& a, const Quat& b0, float t) {
    t = clamp01(t);
    Quat b = b0;
    float d = dot(a, b);
    if (d < 0) {
        d = -d;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    if (d > 0.9995f) return nlerp(a, b, t);
    float th = std::acos(d);
    float sa = std::sin((1 - t) * th) / std::sin(th);
    float sb = std::sin(t * th) / std::sin(th);
    return Quat{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}.normalized();
}

float angleBetween(const Quat& a, const Quat& b) {
    float d = std::fabs(dot(a, b));
    return std::acos(std::fmin(d, 1.0f)) * 2.0f * kRad2Deg;
}

Vec3 slerp(const Vec3& a, const Vec3& b, float t) {
    t = clamp01(t);
    float la = a.length(), lb = b.length();
    if (la < 1e-5f || lb < 1e-5f) return lerp(a, b, t);
    Vec3 na = a / la, nb = b / lb;
    float d = clamp(dot(na, nb), -1.0f, 1.0f);
    float th = std::acos(d);
    float len = la + (lb - la) * t;
    if (th < 1e-4f) return lerp(na, nb, t).normalized() * len;
    Vec3 axis = cross(na, nb);
    if (axis.sqrLength() < 1e-10f) {
        // opposite directions: turn about any perpendicular axis
        axis = cross(std::fabs(na.y) < 0.9f ? Vec3::up() : Vec3::right(), na);
    }
    // Rotate na towards nb by t * th.
    Quat q = Quat::angleAxis(th * t * kRad2Deg, axis);
    return (q * na) * len;
}

float angleBetween(const Vec3& a, const Vec3& b) {
    float l = std::sqrt(a.sqrLength() * b.sqrLength());
    if (l < 1e-15f) return 0;
    return std::acos(clamp(dot(a, b) / l, -1.0f, 1.0f)) * kRad2Deg;
}

}  // namespace eng
