// The camera rig: owns the scene camera and moves it through an invisible pivot.
// (Its full behaviour arrives with the camera work; the catalogue pick already
// calls the operations below.)
#pragma once
#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class CamController : public eng::Behaviour {
    ENG_COMPONENT(CamController, "CamController")
public:
    eng::Vec3 _viewModeStartPosBehindTarget{0, 30, 300};
    float _viewModeZoomDistanceMin = -30;
    float _viewModeZoomDistanceMax = 10;

    template <class V>
    void fields(V& v) {
        v("_viewModeStartPosBehindTarget", _viewModeStartPosBehindTarget);
        v("_viewModeZoomDistanceMin", _viewModeZoomDistanceMin);
        v("_viewModeZoomDistanceMax", _viewModeZoomDistanceMax);
    }

    /// The single rig, or nullptr.
    static CamController* Instance() { return instance_; }
    /// Back to object mode at the start position, looking at a fresh target.
    void ResetCamPos() {}
    /// Puts the pivot at `zoomDistance` from the view centre, not closer than `min`.
    void SetZoomDistance(float, float) {}
    /// Turns the pivot to the start elevation.
    void SetStartAngle() {}

    void awake() override { instance_ = this; }
    void onDestroy() override { instance_ = nullptr; }

private:
    static inline CamController* instance_ = nullptr;
};
