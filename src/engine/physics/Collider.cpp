/*
 * Casts rays against boxes and spheres and picks the nearest hit in the world. Each shape test
 * moves the ray into the collider's local frame, solves for a ray parameter there and turns the
 * hit point back into a world distance, so hits on differently scaled objects compare directly.
 * That distance is right only for a ray direction of unit length.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"

namespace eng {

Vec3 Collider::worldCenter() const { return transform().transformPoint(center); }

namespace {
// Ray into the collider's local frame (scale included), so boxes and spheres are
// tested axis-aligned; distances are measured back in world units.
Ray toLocal(const Transform& t, const Ray& r) {
    Mat4 inv = t.worldToLocal();
    return {inv.transformPoint(r.origin), inv.transformVector(r.direction)};
}
float worldDistance(const Transform& t, const Ray& local, float tl, const Ray& world) {
    Vec3 p = t.transformPoint(local.origin + local.direction * tl);
    return dot(p - world.origin, world.direction);
}
}  // namespace

bool BoxCollider::raycast(const Ray& r, float maxDistance, float& distance) const {
    Ray l = toLocal(transform(), r);
    Vec3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    float t0 = -1e30f, t1 = 1e30f;
    for (int i = 0; i < 3; ++i) {
        float o = l.origin[i], d = l.direction[i];
        // A ray parallel to this pair of faces would divide by about zero; it can hit only if it
        // starts between them.
        if (std::fabs(d) < 1e-12f) {
            if (o < lo[i] || o > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - o) / d, b = (hi[i] - o) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // From inside the box the entry lies behind, so the exit counts: starting at the centre of a
    // unit box, t0 = -0.5 and t1 = 0.5 give 0.5.
    float tl = t0 >= 0 ? t0 : t1;
    if (tl < 0) return false;
    distance = worldDistance(transform(), l, tl, r);
    return distance <= maxDistance;
}

bool SphereCollider::raycast(const Ray& r, float maxDistance, float& distance) const {
    Ray l = toLocal(transform(), r);
    Vec3 oc = l.origin - center;
    // Not 1 under scale: at scale 2 a unit direction is 0.5 long locally, so a is 0.25.
    float a = dot(l.direction, l.direction);
    float b = 2 * dot(oc, l.direction);
    float c = dot(oc, oc) - radius * radius;
    float disc = b * b - 4 * a * c;
    if (disc < 0 || a < 1e-20f) return false;
    float s = std::sqrt(disc);
    float tl = (-b - s) / (2 * a);
    if (tl < 0) tl = (-b + s) / (2 * a);
    if (tl < 0) return false;
    distance = worldDistance(transform(), l, tl, r);
    return distance <= maxDistance;
}

bool raycast(World& w, const Ray& r, float maxDistance, RaycastHit& hit) {
    bool any = false;
    for (const char* type : {BoxCollider::kTypeName, SphereCollider::kTypeName}) {
        for (Component* c : w.componentsOfType(type)) {
            auto* col = static_cast<Collider*>(c);
            if (!col->enabled || !col->object().activeInHierarchy()) continue;
            float d;
            // The cast must come first, as d means something only when it returns true; on a miss
            // hit keeps the caller's value.
            if (col->raycast(r, maxDistance, d) && (!any || d <= hit.distance)) {  // ties: the newest object is on top
                any = true;
                hit = {col, d, r.origin + r.direction * d};
            }
        }
    }
    return any;
}

}  // namespace eng
