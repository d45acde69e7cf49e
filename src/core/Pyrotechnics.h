// The item on the root of every firework: its catalogue identity and camera values
// (on templates), and on clones the install state with its colour indicator, the
// layout flag of a ghost copy, and `activ`, which a tap sets to light the firework.
// Destroying any item also destroys every object tagged "Exp".
#pragma once
#include <string>

#include "core/GameTypes.h"
#include "engine/math/Vec.h"
#include "engine/physics/Triggers.h"
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"

namespace eng {
class Collider;
}

class Pyrotechnics : public eng::Behaviour, public eng::PointerClickHandler, public eng::TriggerHandler {
    ENG_COMPONENT(Pyrotechnics, "Pyrotechnics")
public:
    int _id = 0;
    std::string _sprite;  // icon name, a decimal number
    bool _isLayout = false;
    float _minDistance = 5;
    float _maxDistance = 30;
    float _startDistance = 15;
    float _zoomSpeed = 3;
    float _height = 10;
    PyroInstallState _installState = PyroInstallState::NotCanBeInstalled;
    eng::Vec3 ViewPos{0, 25, 120};
    float ZoomMin = -30;
    float ZoomMax = 10;
    bool activ = false;
    bool ADS = false;

    template <class V>
    void fields(V& v) {
        v("_id", _id);
        v("_sprite", _sprite);
        v("_isLayout", _isLayout);
        v("_minDistance", _minDistance);
        v("_maxDistance", _maxDistance);
        v("_startDistance", _startDistance);
        v("_zoomSpeed", _zoomSpeed);
        v("_height", _height);
        v.state("_installState", _installState);
        v("ViewPos", ViewPos);
        v("ZoomMin", ZoomMin);
        v("ZoomMax", ZoomMax);
        v("activ", activ);
        v("ADS", ADS);
    }

    int Id() const { return _id; }
    const std::string& Sprite() const { return _sprite; }
    bool IsLayout() const { return _isLayout; }
    float MinDistance() const { return _minDistance; }
    float MaxDistance() const { return _maxDistance; }
    float StartDistance() const { return _startDistance; }
    float ZoomSpeed() const { return _zoomSpeed; }
    float Height() const { return _height; }
    PyroInstallState InstallState() const { return _installState; }

    static inline eng::Signal<Pyrotechnics*> OnUpdateInstallState;
    static inline eng::Signal<Pyrotechnics*> OnPyroInstalled;
    static inline eng::Signal<Pyrotechnics*> OnUpdateLayoutState;

    /// Changes the install state and its colour; the same state again does nothing.
    void UpdateInstallState(PyroInstallState newState);
    /// Marks the item as a layout (ghost) copy or not; the same value does nothing.
    void SetIsLayout(bool layout);
    /// Turns a placeable (green) layout into a placed item.
    void Install();

    /// Engine notices of another collider inside or leaving this item's trigger volume.
    void onTriggerStay(eng::Collider& other) override;
    void onTriggerExit(eng::Collider& other) override;
    /// Only a layout copy cares what it overlaps.
    bool listensForTriggers() const override { return _isLayout; }
    /// A tap lights the firework, whatever its state: the event system's click, a press
    /// and a release on it within the drag threshold. A drag that starts or ends on it
    /// only moves the camera.
    void onPointerClick(const eng::PointerEvent& e) override;
    void onDestroy() override;

private:
    void UpdateIndicator();
};
