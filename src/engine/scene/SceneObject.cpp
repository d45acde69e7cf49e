/*
 * Computes world poses on demand from local values by walking up the parent chain; nothing is
 * cached, so a local change shows at once in all descendants. Parent and child links are object
 * ids resolved through the World, and objects without a parent are listed in its roots_. Each
 * object therefore belongs in exactly one list, its parent's children_ or roots_, and setParent
 * and setSiblingIndex keep it so.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace eng {

Transform* Transform::parent() const {
    if (!parent_.valid()) return nullptr;
    SceneObject* p = object_->world().resolve(parent_);
    return p ? &p->transform() : nullptr;
}

Mat4 Transform::localToWorld() const {
    Mat4 local = Mat4::trs(localPos_, localRot_, localScale_);
    // The parent's matrix stands on the left, so a point goes through the local transform first
    // and then up the chain.
    if (Transform* p = parent()) return p->localToWorld() * local;
    return local;
}

Vec3 Transform::position() const {
    if (Transform* p = parent()) return p->localToWorld().transformPoint(localPos_);
    return localPos_;
}

void Transform::setPosition(const Vec3& v) {
    if (Transform* p = parent())
        localPos_ = p->worldToLocal().transformPoint(v);
    else
        localPos_ = v;
}

Quat Transform::rotation() const {
    if (Transform* p = parent()) return (p->rotation() * localRot_).normalized();
    return localRot_;
}

void Transform::setRotation(const Quat& q) {
    if (Transform* p = parent())
        localRot_ = (p->rotation().inverse() * q).normalized();
    else
        localRot_ = q.normalized();
}

// Multiplies the scales per axis and ignores rotations, so under a rotated, unevenly scaled parent
// it only approximates the true world scale.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    if (Transform* p = parent()) s = scale(s, p->lossyScale());
    return s;
}

// In own axes v is rotated but not scaled, so its length stays in world units.
void Transform::translate(const Vec3& v, Space s) {
    if (s == Space::Self)
        setPosition(position() + rotation() * v);
    else
        setPosition(position() + v);
}

void Transform::rotate(const Vec3& e, Space s) {
    Quat q = Quat::euler(e);
    if (s == Space::Self)
        localRot_ = (localRot_ * q).normalized();
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = Quat::angleAxis(degrees, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // Closer than about 1e-5 units there is no usable direction, so the rotation is kept.
    if (d.sqrLength() < 1e-10f) return;
    setRotation(Quat::lookRotation(d, up));
}

// np must not be this transform or one of its descendants: the walks up the hierarchy end only at
// an object without a parent.
void Transform::setParent(Transform* np, bool stays) {
    World& w = object_->world();
    // World pose and active state are read before the links change, as both depend on the old
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = object_->activeInHierarchy();
    ObjectId me = object_->id();
    if (Transform* p = parent()) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), me), ch.end());
    } else {
        auto& r = w.roots_;
        r.erase(std::remove(r.begin(), r.end(), me), r.end());
    }
    if (np) {
        parent_ = np->object().id();
        // The object becomes the last sibling in its new list.
        np->children_.push_back(me);
    } else {
        parent_ = {};
        w.roots_.push_back(me);
    }
    if (stays) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = np ? np->lossyScale() : Vec3::one();
        // Divides out the new parent's scale: world 2 under a parent of 4 gives local 0.5. An axis
        // where the parent is 0 takes the world value instead of dividing by zero.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    // Comes after relinking, so that the World can compare the old active state with the one under
    // the new parent.
    w.activationChanged(*object_, wasActive);
}

Transform* Transform::getChild(int i) const {
    if (i < 0 || i >= int(children_.size())) return nullptr;
    SceneObject* c = object_->world().resolve(children_[size_t(i)]);
    return c ? &c->transform() : nullptr;
}

// Each path part matches direct children only, so "b" does not find a grandchild "a/b". When
// several children share a name, the next one is tried if the rest of the path fails under the
// first.
Transform* Transform::find(const std::string& path) const {
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (int i = 0; i < childCount(); ++i) {
        Transform* c = getChild(i);
        if (c && c->object().name == head) {
            if (slash == std::string::npos) return c;
            if (Transform* f = c->find(path.substr(slash + 1))) return f;
        }
    }
    return nullptr;
}

int Transform::siblingIndex() const {
    const std::vector<ObjectId>* list;
    if (Transform* p = parent())
        list = &p->children_;
    else
        list = &object_->world().roots_;
    auto it = std::find(list->begin(), list->end(), object_->id());
    // An object missing from its list reports 0, the same as a first sibling.
    return it == list->end() ? 0 : int(it - list->begin());
}

void Transform::setSiblingIndex(int i) {
    std::vector<ObjectId>* list;
    if (Transform* p = parent())
        list = &p->children_;
    else
        list = &object_->world().roots_;
    ObjectId me = object_->id();
    list->erase(std::remove(list->begin(), list->end(), me), list->end());
    // Clamped after the removal, so the index counts the other siblings: moving A to 5 in [A, B,
    // C] leaves [B, C], clamps to 2 and gives [B, C, A].
    i = std::clamp(i, 0, int(list->size()));
    list->insert(list->begin() + i, me);
}

Transform* Transform::root() {
    Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return t;
}

std::string SceneObject::path() const {
    std::string p = name;
    for (Transform* t = transform_.parent(); t; t = t->parent()) p = t->object().name + "/" + p;
    return p;
}

Component* SceneObject::componentBySerial(uint64_t serial) const {
    for (auto& c : components_)
        if (c->serial() == serial) return c.get();
    return nullptr;
}

Component* SceneObject::componentByType(const char* typeName) const {
    // The string_view makes == compare the characters; two const char* would compare addresses.
    std::string_view want(typeName);
    for (auto& c : components_)
        if (want == c->typeName()) return c.get();
    return nullptr;
}

}  // namespace eng
