// Scene objects and their transforms. An object has a name, a tag, an active flag,
// one transform and a list of components. Transforms form the hierarchy (parent and
// children by index and name) and give local and world pose. Objects belong to the
// World, which creates and destroys them; refer to them across frames with Ref.
#pragma once
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace eng {

class World;
class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject* o) : object_(o) {}
    SceneObject& object() const { return *object_; }

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(const Vec3& p) { localPos_ = p; }
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(const Quat& q) { localRot_ = q.normalized(); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    /// Local Euler degrees in [0, 360).
    Vec3 localEulerAngles() const { return localRot_.eulerAngles(); }
    void setLocalEulerAngles(const Vec3& e) { localRot_ = Quat::euler(e); }

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    /// World Euler degrees in [0, 360).
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(const Vec3& e) { setRotation(Quat::euler(e)); }
    Vec3 lossyScale() const;

    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return localToWorld().inverse(); }
    Vec3 transformPoint(const Vec3& p) const { return localToWorld().transformPoint(p); }
    Vec3 inverseTransformPoint(const Vec3& p) const { return worldToLocal().transformPoint(p); }
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }

    /// Moves by v, in own axes (Space::Self) or world axes.
    void translate(const Vec3& v, Space s = Space::Self);
    /// Rotates by Euler degrees: in own axes, rotation <- rotation * Euler(e).
    void rotate(const Vec3& euler, Space s = Space::Self);
    /// Turns about `axis` through `point` by `degrees`, moving and rotating the object.
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    /// Points forward at `target` with the given up vector.
    void lookAt(const Vec3& target, const Vec3& up = Vec3::up());

    Transform* parent() const;
    /// Re-parents (nullptr: to the scene root). With worldPositionStays the world pose
    /// is kept, otherwise the local values are kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    /// Child by index; nullptr when out of range.
    Transform* getChild(int i) const;
    /// Descendant by name or slash-separated path of names ("FIT", "a/b"); nullptr if none.
    Transform* find(const std::string& path) const;
    int siblingIndex() const;
    void setSiblingIndex(int i);
    Transform* root();

private:
    friend class World;
    friend class SceneObject;
    SceneObject* object_;
    Vec3 localPos_;
    Quat localRot_;
    Vec3 localScale_{1, 1, 1};
    ObjectId parent_;
    std::vector<ObjectId> children_;
};

class SceneObject {
public:
    SceneObject(World& w, ObjectId id, std::string name) : name(std::move(name)), world_(&w), id_(id), transform_(this) {}
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    /// Survives scene loads.
    bool keepAcrossLoads = false;

    ObjectId id() const { return id_; }
    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    bool isTemplate() const { return template_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    /// Activating runs pending awake and onEnable hooks; deactivating runs onDisable.
    void setActive(bool a);

    /// Slash-joined names from the root ("Rocket/FIT").
    std::string path() const;

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* attach(std::unique_ptr<Component> c);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object's or a descendant's component, depth first; inactive ones only if asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    Component* componentBySerial(uint64_t serial) const;
    Component* componentByType(const char* typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    World* world_;
    ObjectId id_;
    Transform transform_;
    bool active_ = true;
    bool template_ = false;
    bool destroying_ = false;
    bool dying_ = false;  // destroy hooks have begun; a second request is ignored
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (int i = 0; i < transform_.childCount(); ++i)
        if (auto* t = transform_.getChild(i)->object().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (int i = 0; i < transform_.childCount(); ++i)
        for (auto* t : transform_.getChild(i)->object().getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

/// Stops the program with a message: code used a reference whose target is gone.
[[noreturn]] void refAbsentAbort(const char* type);

inline Transform& Component::transform() const { return object_->transform(); }

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

template <class T>
T* Ref<T>::operator->() const {
    T* p = get();
    if (!p) refAbsentAbort(typeid(T).name());
    return p;
}

template <class T>
void Ref<T>::assign(T* p) {
    if (!p) {
        base_ = {};
        return;
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
        base_ = {p->id(), 0};
    } else {
        base_ = {p->object().id(), p->serial()};
    }
}

}  // namespace eng
