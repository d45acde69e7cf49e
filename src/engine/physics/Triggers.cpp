/*
 * Finds which colliders overlap and tells the trigger handlers on both objects about it. Each step
 * builds the set of touching pairs from scratch, testing only pairs in which at least one side
 * listens and at least one is a trigger, and compares it with the set kept from the step before.
 * Pairs that vanished get an exit, new ones an enter, and every current pair a stay. Handlers may
 * destroy objects, so colliders are looked up again by id between calls rather than held by
 * pointer.
 */
#include "engine/physics/Triggers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/scene/World.h"

namespace eng {

namespace {

struct Obb {
    Vec3 c;
    Vec3 axis[3];
    Vec3 half;
};

Obb boxOf(const BoxCollider& b) {
    const Transform& t = b.transform();
    Quat r = t.rotation();
    Vec3 s = t.lossyScale();
    Obb o;
    o.c = t.transformPoint(b.center);
    o.axis[0] = r * Vec3::right();
    o.axis[1] = r * Vec3::up();
    o.axis[2] = r * Vec3::forward();
    // Half extents stay positive under mirroring: size 2 at scale -3 gives 3, which the
    // projections and clamps below rely on.
    o.half = {std::fabs(b.size.x * s.x) * 0.5f, std::fabs(b.size.y * s.y) * 0.5f, std::fabs(b.size.z * s.z) * 0.5f};
    return o;
}

void sphereOf(const SphereCollider& s, Vec3& c, float& r) {
    const Transform& t = s.transform();
    Vec3 sc = t.lossyScale();
    c = t.transformPoint(s.center);
    // Takes the largest scale, so the shape stays a sphere: radius 0.5 at scale (1, 2, 1) becomes
    // 1 all round. The ray cast differs, testing the stretched shape.
    r = s.radius * std::fmax(std::fabs(sc.x), std::fmax(std::fabs(sc.y), std::fabs(sc.z)));
}

bool obbObb(const Obb& a, const Obb& b) {
    // Separating axis test over the 15 candidate axes.
    Vec3 d = b.c - a.c;
    std::vector<Vec3> axes;
    for (auto& x : a.axis) axes.push_back(x);
    for (auto& x : b.axis) axes.push_back(x);
    for (auto& x : a.axis)
        for (auto& y : b.axis) {
            Vec3 c = cross(x, y);
            // Parallel edges give a cross product near zero, which has no usable direction; the
            // face axes already cover that case.
            if (c.sqrLength() > 1e-8f) axes.push_back(c.normalized());
        }
    for (const Vec3& n : axes) {
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::fabs(dot(a.axis[i], n));
            rb += b.half[i] * std::fabs(dot(b.axis[i], n));
        }
        // Touching counts as overlap: two aligned unit boxes 1 apart have ra + rb = 1, and 1 > 1
        // is false.
        if (std::fabs(dot(d, n)) > ra + rb) return false;
    }
    return true;
}

bool obbSphere(const Obb& o, Vec3 c, float r) {
    Vec3 d = c - o.c;
    Vec3 closest = o.c;
    for (int i = 0; i < 3; ++i) {
        float t = dot(d, o.axis[i]);
        // Clamping along each axis gives the nearest point of the box: with half extent 1 and the
        // centre 3 away on that axis, t becomes 1, so a sphere of radius 2 just touches. A centre
        // inside the box is its own nearest point and overlaps at any radius.
        t = std::fmax(-o.half[i], std::fmin(o.half[i], t));
        closest += o.axis[i] * t;
    }
    return (c - closest).sqrLength() <= r * r;
}

template <class F>
void notify(Collider& self, Collider& other, F&& f) {
    SceneObject& o = self.object();
    ObjectId id = o.id();
    // Gathered before the first call, so the component list is not being iterated while handlers
    // run and perhaps change it.
    std::vector<TriggerHandler*> hs;
    for (auto& c : o.components())
        if (auto* h = dynamic_cast<TriggerHandler*>(c.get())) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || b->isActiveAndEnabled()) hs.push_back(h);
        }
    for (TriggerHandler* h : hs) {
        if (!o.world().resolve(id)) return;
        f(h, other);
    }
}

}  // namespace

bool collidersOverlap(const Collider& a, const Collider& b) {
    auto* ba = dynamic_cast<const BoxCollider*>(&a);
    auto* bb = dynamic_cast<const BoxCollider*>(&b);
    auto* sa = dynamic_cast<const SphereCollider*>(&a);
    auto* sb = dynamic_cast<const SphereCollider*>(&b);
    // Mixed pairs below go to obbSphere with the box first, whichever argument it was, so the
    // result does not depend on argument order.
    if (ba && bb) return obbObb(boxOf(*ba), boxOf(*bb));
    Vec3 c1, c2;
    float r1, r2;
    if (sa && sb) {
        sphereOf(*sa, c1, r1);
        sphereOf(*sb, c2, r2);
        return (c1 - c2).sqrLength() <= (r1 + r2) * (r1 + r2);
    }
    if (ba && sb) {
        sphereOf(*sb, c2, r2);
        return obbSphere(boxOf(*ba), c2, r2);
    }
    if (sa && bb) {
        sphereOf(*sa, c1, r1);
        return obbSphere(boxOf(*bb), c1, r1);
    }
    return false;
}

namespace {
/// Whether any enabled behaviour of the object wants trigger notices now.
bool listens(SceneObject& o) {
    for (auto& c : o.components())
        if (auto* h = dynamic_cast<TriggerHandler*>(c.get())) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if ((!b || b->isActiveAndEnabled()) && h->listensForTriggers()) return true;
        }
    return false;
}
}  // namespace

void TriggerSystem::step(World& w) {
    bool anyListens = false;
    handlers_.walk([&](Component& c, void* h) {
        // the handler's own answer first: it is the cheap one, and mostly no
        if (anyListens || !static_cast<TriggerHandler*>(h)->listensForTriggers() || !w.resolve(c.object().id())) return;
        auto* b = c.isBehaviour() ? static_cast<Behaviour*>(&c) : nullptr;
        if (!b || b->isActiveAndEnabled()) anyListens = true;
    });
    std::vector<Collider*> cols;
    std::vector<size_t> listening;  // indices into cols
    for (const char* type : {BoxCollider::kTypeName, SphereCollider::kTypeName})
        for (Component* c : w.componentsOfType(anyListens ? type : "")) {  // nobody listens: no pair to test
            auto* col = static_cast<Collider*>(c);
            if (!col->enabled || !col->object().activeInHierarchy()) continue;
            if (listens(col->object())) listening.push_back(cols.size());
            cols.push_back(col);
        }
    std::vector<bool> listener(cols.size(), false);
    for (size_t i : listening) listener[i] = true;
    std::set<Pair> now;
    for (size_t i : listening)
        for (size_t j = 0; j < cols.size(); ++j) {
            // With listeners 0 and 2 among three colliders, i = 0 tests 1 and 2, and i = 2 skips 0
            // and tests 1.
            if (j == i || (listener[j] && j < i)) continue;  // a pair of two listeners once
            Collider* a = cols[std::min(i, j)];  // creation order keeps a pair's identity
            Collider* b = cols[std::max(i, j)];
            if (!a->isTrigger && !b->isTrigger) continue;
            if (&a->object() == &b->object()) continue;
            if (!collidersOverlap(*a, *b)) continue;
            Pair p;
            // Ids outlive the colliders, so a pair kept until the next step can be found to be
            // gone instead of leaving a dangling pointer.
            p.a = RefBase{a->object().id(), a->serial()};
            p.b = RefBase{b->object().id(), b->serial()};
            now.insert(p);
        }
    auto get = [](const RefBase& r) { return static_cast<Collider*>(resolveComponent(r.object, r.component)); };
    for (const Pair& p : touching_)
        if (!now.count(p)) {
            Collider* a = get(p.a);
            Collider* b = get(p.b);
            // If either collider is gone there is no exit for the other side.
            if (a && b) {
                notify(*a, *b, [](TriggerHandler* h, Collider& o) { h->onTriggerExit(o); });
                // The first exit call may have destroyed either one, so both are resolved again.
                if ((a = get(p.a)) && (b = get(p.b)))
                    notify(*b, *a, [](TriggerHandler* h, Collider& o) { h->onTriggerExit(o); });
            }
        }
    for (const Pair& p : now) {
        // Worked out once for both sides; a new pair gets its enter and its first stay in the same
        // step.
        bool fresh = !touching_.count(p);
        for (int side = 0; side < 2; ++side) {
            Collider* self = get(side ? p.b : p.a);
            Collider* other = get(side ? p.a : p.b);
            if (!self || !other) break;
            if (fresh) notify(*self, *other, [](TriggerHandler* h, Collider& o) { h->onTriggerEnter(o); });
            self = get(side ? p.b : p.a);
            other = get(side ? p.a : p.b);
            if (!self || !other) break;
            notify(*self, *other, [](TriggerHandler* h, Collider& o) { h->onTriggerStay(o); });
        }
    }
    // Stored last, because the loops above still need the previous step's set to tell new pairs
    // from old.
    touching_ = std::move(now);
}

}  // namespace eng
