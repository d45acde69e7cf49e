// Turns catalogue templates into fireworks in the scene: placed fireworks (announced
// through OnSpawnNewPyroObject) and layout (ghost) copies, of which the last made
// is the active layout. While a layout is active camera gestures are ignored.
#pragma once
#include "core/Pyrotechnics.h"
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class PyroSpawner : public eng::Behaviour {
    ENG_COMPONENT(PyroSpawner, "PyroSpawner")
public:
    template <class V>
    void fields(V& v) {
        v.state("LayoutActive", layoutActive_);
    }

    static PyroSpawner* Instance() { return instance_; }
    /// The active layout copy, or nullptr.
    Pyrotechnics* LayoutActive() const { return layoutActive_.get(); }
    static inline eng::Signal<Pyrotechnics*> OnSpawnNewPyroObject;

    /// Places a white (installed) clone of `pref` at world `pos`; announces it.
    Pyrotechnics* CreateObject(const Pyrotechnics& pref, const eng::Vec3& pos);
    /// Raises a green layout copy of `pref` at the world origin and makes it active.
    Pyrotechnics* CreateLayout(const Pyrotechnics& pref);

    void awake() override { instance_ = this; }
    void onDestroy() override { instance_ = nullptr; }

private:
    static inline PyroSpawner* instance_ = nullptr;
    eng::Ref<Pyrotechnics> layoutActive_;
};
