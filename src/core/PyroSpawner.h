// Turns catalogue templates into fireworks in the scene: placed fireworks (announced
// through OnSpawnNewPyroObject) and layout (ghost) copies, of which the last made
// is the active layout. While a layout is active camera gestures are ignored, so the
// spawner lets go of a layout once it is installed or destroyed (CancelLayout);
// otherwise one press of the layout button would freeze the camera for good.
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
    /// Destroys the active layout copy, if any, and stops tracking it at once.
    void CancelLayout();

    void awake() override;
    void onDestroy() override;

private:
    static inline PyroSpawner* instance_ = nullptr;
    eng::Ref<Pyrotechnics> layoutActive_;
    int installedToken_ = 0;
};
