// Components and behaviours. A component belongs to one scene object and lists its
// fields once (see FieldVisitor.h). A behaviour adds the lifecycle hooks the frame
// calls: awake at creation, onEnable/onDisable, start before the first update,
// update every frame, lateUpdate after all updates, onDestroy. A behaviour with
// nothing to do each frame can sleep: it leaves the frame's lists until woken.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/scene/Ref.h"
#include "engine/scene/VisitList.h"

namespace eng {

class FieldVisitor;
class SceneObject;
class Transform;
struct PointerEvent;

class Component {
public:
    Component() = default;
    /// Copies settings only: the copy belongs to no object until the world attaches it.
    Component(const Component&) {}
    Component& operator=(const Component&) { return *this; }
    virtual ~Component() = default;

    /// Component type name as written in scene files ("Camera", "MeshRenderer").
    virtual const char* typeName() const = 0;
    /// Visits every listed field (settings and state).
    virtual void visitFields(FieldVisitor& v) = 0;
    /// A copy of this component's fields, unattached.
    virtual std::unique_ptr<Component> cloneComponent() const = 0;
    virtual bool isBehaviour() const { return false; }

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    uint64_t serial() const { return serial_; }

    /// Sibling component of another type on the same object, or nullptr.
    template <class T>
    T* getComponent() const;

private:
    friend class SceneObject;
    friend class World;
    SceneObject* object_ = nullptr;
    uint64_t serial_ = 0;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    /// Copies the enabled setting only: a copy is a new behaviour that gets its own hooks.
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}
    Behaviour& operator=(const Behaviour& o) {
        Component::operator=(o);
        enabled_ = o.enabled_;
        return *this;
    }
    bool isBehaviour() const override { return true; }
    bool enabled() const { return enabled_; }
    /// Enabling calls onEnable (if the object is active); disabling calls onDisable.
    void setEnabled(bool e);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// Sleeping: nothing to do each frame for now, so update and lateUpdate are not
    /// called; every other hook, routine and event still is. `setSleeping(false)`
    /// wakes it (its hooks run from the next stage that has not passed it), and so
    /// does being enabled again. A copy starts awake.
    void setSleeping(bool s);
    bool sleeping() const { return sleeping_; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The empty hooks take their behaviour off the frame's lists the first time they run.
    virtual void update();
    virtual void lateUpdate();
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class World;
    friend class SceneObject;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool sleeping_ = false;
    bool noUpdate_ = false, noLateUpdate_ = false;  // the hook is the empty one
    VisitSlot startSlot_, updateSlot_, lateSlot_;
};

/// Receivers of pointer events delivered by the event system to hit objects.
struct PointerEvent {
    float x = 0, y = 0;  // screen pixels, origin bottom-left
    int button = 0;
    int pointerId = -1;  // -1 mouse, >= 0 finger id
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& e) = 0;
};
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& e) = 0;
};
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEvent& e) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(const PointerEvent& e) = 0;
};

}  // namespace eng

/// Declares the boilerplate every component needs; the class provides `fields(V&)`.
#define ENG_COMPONENT(Type, Name)                                                          \
public:                                                                                    \
    static constexpr const char* kTypeName = Name;                                         \
    const char* typeName() const override { return kTypeName; }                            \
    void visitFields(::eng::FieldVisitor& v) override { fields(v); }                        \
    std::unique_ptr<::eng::Component> cloneComponent() const override {                    \
        return std::make_unique<Type>(*this);                                              \
    }
