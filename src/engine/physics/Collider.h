// Box and sphere colliders, ray casts against them, and the marker that lets a
// camera's pointer taps reach 3D objects. Trigger colliders are hit by ray casts
// too, which is how taps reach fireworks.
#pragma once
#include <vector>

#include "engine/math/Vec.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class World;

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center;
    bool enabled = true;
    /// Distance along the ray to the first hit, if any within maxDistance.
    virtual bool raycast(const Ray& r, float maxDistance, float& distance) const = 0;
    /// Centre in world space.
    Vec3 worldCenter() const;
};

class BoxCollider : public Collider {
    ENG_COMPONENT(BoxCollider, "BoxCollider")
public:
    Vec3 size{1, 1, 1};
    template <class V>
    void fields(V& v) {
        v("isTrigger", isTrigger);
        v("center", center);
        v("size", size);
        v("enabled", enabled);
    }
    bool raycast(const Ray& r, float maxDistance, float& distance) const override;
};

class SphereCollider : public Collider {
    ENG_COMPONENT(SphereCollider, "SphereCollider")
public:
    float radius = 0.5f;
    template <class V>
    void fields(V& v) {
        v("isTrigger", isTrigger);
        v("center", center);
        v("radius", radius);
        v("enabled", enabled);
    }
    bool raycast(const Ray& r, float maxDistance, float& distance) const override;
};

/// On a camera: pointer presses are ray cast into the scene from it.
class PhysicsRaycaster : public Component {
    ENG_COMPONENT(PhysicsRaycaster, "PhysicsRaycaster")
public:
    template <class V>
    void fields(V&) {}
};

struct RaycastHit {
    Collider* collider = nullptr;
    float distance = 0;
    Vec3 point;
};

/// Nearest hit of all active colliders, triggers included.
bool raycast(World& w, const Ray& r, float maxDistance, RaycastHit& hit);

}  // namespace eng
