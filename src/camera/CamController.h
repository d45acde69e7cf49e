// The camera rig: owns the scene camera and never moves it straight from a gesture.
// Every operation moves an invisible root object, the pivot, and the per-frame follow
// (lateUpdate, so it sees this frame's gestures) brings the camera to the pivot's pose.
//
// The rig works around one point, the view centre: the spawned firework's spawn
// point, or a point ahead of the camera while nothing is spawned. In Object mode the
// pivot orbits the centre and looks at it; in View mode it stands at a fixed height
// like a spectator and the camera faces the centre. Each mode keeps its last pose
// and zoom so switching back returns where the player left it.
//
// Mode-entry positions are measured from the world origin, so the spawn point is
// expected on the vertical axis (x = z = 0). Main thread only.
#pragma once
#include "core/GameTypes.h"
#include "engine/math/Vec.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"

namespace eng {
class SceneObject;
class Transform;
}  // namespace eng

class CamController : public eng::Behaviour {
    ENG_COMPONENT(CamController, "CamController")
public:
    // ---- scene settings
    eng::Vec3 _viewCentr;
    eng::Vec3 _startAngle;
    eng::Vec3 _startPosition;
    bool _autoUpdateTransformOnStart = true;
    float _rotatePointDistance = 80;
    float _objModAngleMin_x = -45;
    float _objModAngleMax_x = 15;
    eng::Vec3 _viewModeStartPosBehindTarget{0, 30, 300};
    float _viewModeAngleMin_x = 0;
    float _viewModeAngleMax_x = 75;
    float _viewModeZoomDistanceMin = -30;
    float _viewModeZoomDistanceMax = 10;
    float _viewModeZoomSpeed = 1.3f;
    eng::Vec3 _objModeFixedAngle;
    bool smoothTransform = false;
    float _moveSmoothSpeed = 3;
    float _rotateSmoothSpeed = 3;

    // ---- written by code only
    CameraMode _mode = CameraMode::Object;
    eng::Vec3 _objectModeLastPos;
    eng::Vec3 _objectModeLastAngle;
    float _objectModeLastZoomDistance = 0;
    eng::Vec3 _viewModLastPos;
    eng::Vec3 _viewModLastAngle;
    float _viewModLastZoomDistance = 0;
    float _viewModLastDistance = 0;
    float _objModLastDistance = 0;
    float _currentZoomDistance = 0;
    eng::Vec3 axisY{0, 1, 0};

    template <class V>
    void fields(V& v) {
        v("_viewCentr", _viewCentr);
        v("_startAngle", _startAngle);
        v("_startPosition", _startPosition);
        v("_autoUpdateTransformOnStart", _autoUpdateTransformOnStart);
        v("_rotatePointDistance", _rotatePointDistance);
        v("_objModAngleMin_x", _objModAngleMin_x);
        v("_objModAngleMax_x", _objModAngleMax_x);
        v("_viewModeStartPosBehindTarget", _viewModeStartPosBehindTarget);
        v("_viewModeAngleMin_x", _viewModeAngleMin_x);
        v("_viewModeAngleMax_x", _viewModeAngleMax_x);
        v("_viewModeZoomDistanceMin", _viewModeZoomDistanceMin);
        v("_viewModeZoomDistanceMax", _viewModeZoomDistanceMax);
        v("_viewModeZoomSpeed", _viewModeZoomSpeed);
        v("_objModeFixedAngle", _objModeFixedAngle);
        v("smoothTransform", smoothTransform);
        v("_moveSmoothSpeed", _moveSmoothSpeed);
        v("_rotateSmoothSpeed", _rotateSmoothSpeed);
        v.state("_mode", _mode);
        v.state("_objectModeLastPos", _objectModeLastPos);
        v.state("_objectModeLastAngle", _objectModeLastAngle);
        v.state("_objectModeLastZoomDistance", _objectModeLastZoomDistance);
        v.state("_viewModLastPos", _viewModLastPos);
        v.state("_viewModLastAngle", _viewModLastAngle);
        v.state("_viewModLastZoomDistance", _viewModLastZoomDistance);
        v.state("_viewModLastDistance", _viewModLastDistance);
        v.state("_objModLastDistance", _objModLastDistance);
        v.state("_currentZoomDistance", _currentZoomDistance);
        v.state("cam", own_.cam);
        v.state("_pivot", own_.pivot);
    }

    /// The single rig, or nullptr before creation and after destruction.
    static CamController* Instance() { return instance_; }
    /// The rig's camera: the cached one, else the main camera; nullptr without a rig.
    static eng::Camera* Camera();
    /// Raised after every effective mode change.
    static inline eng::Signal<> OnUpdateCameraMode;

    /// The pivot the camera follows; a new root object at the origin if none lives.
    eng::Transform& Pivot();
    /// Camera position at start-up and base of the pivot at every reset.
    eng::Vec3 StartPos() const { return _startPosition; }
    /// Camera Euler degrees at start-up; x also sets the start elevation.
    eng::Vec3 StartAngle() const { return _startAngle; }
    /// Current mode.
    CameraMode Mode() const { return _mode; }
    /// Effective object-mode pitch limits, degrees, around the fixed reference angle.
    float ObjectModeAngleMin_X() const { return _objModAngleMin_x + _objModeFixedAngle.x; }
    float ObjectModeAngleMax_X() const { return _objModAngleMax_x + _objModeFixedAngle.x; }
    /// View-mode pitch limits, degrees.
    float ViewModeAngleMin_x() const { return _viewModeAngleMin_x; }
    float ViewModeAngleMax_x() const { return _viewModeAngleMax_x; }
    /// Horizontal distance when view mode was last left; the default distance while unknown.
    float ViewModLastDistance() const;
    /// Horizontal distance when object mode was last left; the default distance while unknown.
    float ObjModLastDistance() const;

    /// Switches mode, saving the left mode's pose and restoring the other's; same mode: nothing.
    void SetMode(CameraMode mode);
    /// Back to object mode at the start position, looking at a fresh target.
    void ResetCamPos();
    /// Puts the pivot `zoomDistance` (at least `min`) units from the view centre.
    void SetZoomDistance(float zoomDistance, float min);
    /// Turns the pivot to the start elevation `_startAngle.x` about the centre.
    void SetStartAngle();
    /// One orbit step in degrees: x turns about the vertical axis, y tilts (never past a pole).
    void Rotate(eng::Vec2 angles);
    /// The spawn point of the spawned firework, or a point ahead of the camera.
    eng::Vec3 GetTargetPos();
    /// Pivot position on entering view mode (measured from the world origin).
    eng::Vec3 GetViewModePos();
    /// Pivot position on entering object mode (measured from the world origin).
    eng::Vec3 GetObjModePos();
    /// Gives the camera a physics raycaster unless the scene has one, so taps reach 3D objects.
    void AddPhysicsRaycaster();

    /// Clamps a pitch read back in [0, 360) against limits given around 0 (degrees).
    static float ClampAngle(float angle, float min, float max);
    /// One pinch step; min, max and speed count in object mode only.
    void Zoom(float zoomAdd, float minDistance, float maxDistance, float zoomSpeed);
    /// A move in the ground plane: camera forward * y + right * x, vertical part dropped.
    static eng::Vec3 GetMovePos(float x, float y);
    /// As GetMovePos(move.x, move.y).
    static eng::Vec3 GetMovePos(eng::Vec2 move) { return GetMovePos(move.x, move.y); }
    /// Distance from the camera to the view centre; 0 without a camera.
    float DistanceToTarget() const;

    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    static constexpr float kMaxTilt = 89;  // degrees of pitch one orbit step may reach
    static constexpr float kAimEaseSeconds = 0.4f;  // smoothed aim after returning to object mode
    float aimEase_ = 0;
    void orbit(eng::Vec2 angles, bool holdShortOfPoles);
    float horizontalDistance();
    void follow();
    void holdObjectMode();
    void holdViewMode();

    // A copied rig (a cloned template) must find its own camera and make its own
    // pivot, so these two never travel with a copy.
    struct Owned {
        eng::Ref<eng::Camera> cam;
        eng::Ref<eng::SceneObject> pivot;
        Owned() = default;
        Owned(const Owned&) {}
        Owned& operator=(const Owned&) { return *this; }
    };

    static inline CamController* instance_ = nullptr;
    Owned own_;
};
