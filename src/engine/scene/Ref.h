// Handles to scene objects and components. A Ref carries the object's slot index
// and generation (plus the component's serial for component refs); once the object
// is destroyed the Ref tests absent everywhere. Never keep raw pointers across frames.
#pragma once
#include <cstdint>
#include <type_traits>

namespace eng {

class SceneObject;
class Component;

struct ObjectId {
    uint32_t index = 0;
    uint32_t gen = 0;  // 0 = none
    constexpr bool valid() const { return gen != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

/// Untyped part of a Ref, used by field visitors.
struct RefBase {
    ObjectId object;
    uint64_t component = 0;  // serial of the component, 0 for object refs
    constexpr bool operator==(const RefBase&) const = default;
};

SceneObject* resolveObject(ObjectId id);
Component* resolveComponent(ObjectId id, uint64_t serial);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { assign(p); }
    Ref& operator=(T* p) {
        assign(p);
        return *this;
    }

    /// The live target, or nullptr once it is destroyed.
    T* get() const {
        if (!base_.object.valid()) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return resolveObject(base_.object);
        } else {
            return static_cast<T*>(resolveComponent(base_.object, base_.component));
        }
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const;
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const { return base_ == o.base_; }
    void reset() { base_ = {}; }

    RefBase& base() { return base_; }
    const RefBase& base() const { return base_; }

private:
    void assign(T* p);
    RefBase base_;
};

}  // namespace eng
