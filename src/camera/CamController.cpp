// The camera rig's operations: start-up, reset, target, the mode switch with its
// saved poses, orbit and zoom steps that move the pivot, and the per-frame follow
// that brings the camera to the pivot and holds each mode's limits.
#include "camera/CamController.h"

#include <limits>

#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace {

// The scene always has a pyrotechnics controller; without one the rig behaves as if
// nothing were selected or spawned, so it still orbits the point ahead of the camera.
Pyrotechnics* spawnedPyro() {
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    return pc ? pc->SpawnedPyro() : nullptr;
}

Pyrotechnics* selectedPyro() {
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    return pc ? pc->SelectedPyroPref() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- lookups

eng::Camera* CamController::Camera() {
    if (!instance_) return nullptr;
    if (!instance_->own_.cam.get()) instance_->own_.cam = eng::Camera::main();
    return instance_->own_.cam.get();
}

eng::Transform& CamController::Pivot() {
    eng::SceneObject* p = own_.pivot.get();
    if (!p) {
        p = object().world().createObject("CamPivot");
        own_.pivot = p;
    }
    return p->transform();
}

float CamController::ViewModLastDistance() const {
    return _viewModLastDistance == 0 ? _viewModeStartPosBehindTarget.z : _viewModLastDistance;
}

float CamController::ObjModLastDistance() const {
    return _objModLastDistance == 0 ? _viewModeStartPosBehindTarget.z : _objModLastDistance;
}

eng::Vec3 CamController::GetTargetPos() {
    if (!spawnedPyro()) {
        eng::Camera* c = Camera();
        if (!c) return _viewCentr;
        const eng::Transform& t = c->transform();
        return t.position() + t.forward() * _rotatePointDistance;
    }
    return PyrotechnicsController::Instance()->SpawnPoint();
}

float CamController::horizontalDistance() {
    eng::Vec3 p = Pivot().position();
    return (p - eng::Vec3{_viewCentr.x, p.y, _viewCentr.z}).length();
}

// The mode-entry positions are scaled directions measured from the world origin,
// not from the centre: they fit because the spawn point stands on the y axis.
eng::Vec3 CamController::GetViewModePos() {
    eng::Transform& pv = Pivot();
    eng::Vec3 c{_viewCentr.x, 0, _viewCentr.z};
    eng::Vec3 fw = pv.forward();
    eng::Vec3 f{fw.x, 0, fw.z};
    eng::Vec3 l = eng::Vec3{_objectModeLastPos.x, 0, _objectModeLastPos.z} - f;
    eng::Vec3 p = (l - c).normalized() * ViewModLastDistance();
    eng::log("correctedCentr: " + eng::formatVec3(c) + "; correctedLastPos: " + eng::formatVec3(l) +
             "; pos: " + eng::formatVec3(p));
    return {p.x, _viewModeStartPosBehindTarget.y, p.z};
}

eng::Vec3 CamController::GetObjModePos() {
    float h = _objectModeLastPos.y;
    eng::Vec3 d = (eng::Vec3{_viewModLastPos.x, h, _viewModLastPos.z} - eng::Vec3{_viewCentr.x, h, _viewCentr.z})
                      .normalized();
    eng::Vec3 p = d * ObjModLastDistance();
    return {p.x, h, p.z};
}

// ---------------------------------------------------------------- mode and placement

void CamController::SetMode(CameraMode mode) {
    if (mode == _mode) return;
    _mode = mode;
    eng::Transform& pv = Pivot();
    if (mode == CameraMode::View) {
        _objModLastDistance = horizontalDistance();
        _objectModeLastPos = pv.position();
        _objectModeLastAngle = pv.eulerAngles();
        _objectModeLastZoomDistance = _currentZoomDistance;
        pv.setPosition(GetViewModePos());
        pv.setEulerAngles({_viewModLastAngle.x, pv.eulerAngles().y, _viewModLastAngle.z});
        _currentZoomDistance = _viewModLastZoomDistance;
        if (eng::approxEqual(_objModeFixedAngle, eng::Vec3::zero())) _objModeFixedAngle = pv.eulerAngles();
    } else if (mode == CameraMode::Object) {
        _viewModLastDistance = horizontalDistance();
        _viewModLastPos = pv.position();
        _viewModLastAngle = pv.eulerAngles();
        _viewModLastZoomDistance = _currentZoomDistance;
        pv.setPosition(GetObjModePos());
        pv.setEulerAngles(_objectModeLastAngle);
        _currentZoomDistance = _objectModeLastZoomDistance;
        // The spectator's level gaze and object mode's aim at the centre differ by a few
        // degrees; a smoothed camera turns through the gap instead of jumping.
        if (smoothTransform) aimEase_ = kAimEaseSeconds;
    }
    if (OnUpdateCameraMode.hasSubscribers()) OnUpdateCameraMode();
}

void CamController::ResetCamPos() {
    SetMode(CameraMode::Object);
    _currentZoomDistance = 0;
    _viewModLastZoomDistance = 0;
    _viewModLastDistance = 0;
    _objectModeLastZoomDistance = 0;
    _viewModLastPos = {};
    _viewModLastAngle = {};
    eng::Vec3 p = _startPosition;
    if (Pyrotechnics* sel = selectedPyro()) p += eng::Vec3{0, sel->Height(), 0};
    eng::Transform& pv = Pivot();
    pv.setPosition(p);
    pv.setRotation(eng::Quat::identity());
    _viewCentr = GetTargetPos();
}

void CamController::SetZoomDistance(float zoomDistance, float min) {
    eng::Transform& pv = Pivot();
    float m = eng::distance(pv.position(), _viewCentr);
    float t = eng::clamp(m + (zoomDistance - m), min, std::numeric_limits<float>::max());
    pv.setPosition(pv.position() + (_viewCentr - pv.position()).normalized() * (m - t));
    eng::log("newDistance: " + eng::formatFloat(t));
    _currentZoomDistance = zoomDistance;
}

void CamController::SetStartAngle() {
    eng::Vec3 e = Pivot().eulerAngles();
    // The pivot stands straight above the centre here with a level pitch, so the
    // pole guard of a gesture step does not apply.
    orbit({-e.y, e.x}, false);
    orbit({0, 90 - _startAngle.x}, false);
    eng::log("Pivot.localEulerAngles: " + eng::formatVec3(Pivot().eulerAngles()));
}

void CamController::Rotate(eng::Vec2 angles) { orbit(angles, true); }

void CamController::orbit(eng::Vec2 angles, bool holdShortOfPoles) {
    _viewCentr = GetTargetPos();
    eng::Transform& pv = Pivot();
    float tilt = -angles.y;
    if (holdShortOfPoles) {
        // Past straight up or down the next frame's look-at would swing the camera
        // round to the far side, so one step stops short of the pole. The pitch
        // limits of the follow are far inside this; only a hard flick reaches it.
        float p = pv.eulerAngles().x;
        if (p > 180) p -= 360;
        tilt = eng::clamp(p + tilt, -kMaxTilt, kMaxTilt) - p;
    }
    if (_mode == CameraMode::Object) {
        pv.rotateAround(_viewCentr, axisY, angles.x);
        pv.rotateAround(_viewCentr, pv.right(), tilt);
    } else if (_mode == CameraMode::View) {
        pv.rotateAround(_viewCentr, axisY, angles.x);
        eng::Camera* c = Camera();
        eng::Vec3 eye = c ? c->transform().position() : pv.position();
        pv.rotateAround(eye, pv.right(), tilt);
    }
}

void CamController::AddPhysicsRaycaster() {
    if (object().world().findObjectOfType<eng::PhysicsRaycaster>()) return;
    if (eng::Camera* c = Camera()) c->object().addComponent<eng::PhysicsRaycaster>();
}

// ---------------------------------------------------------------- motion

float CamController::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    // A pitch read back above 180 is an upward tilt: compare it with the limits
    // shifted by a full turn, so -45 means 315.
    if (angle > 180) {
        min += 360;
        max += 360;
    }
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

void CamController::Zoom(float zoomAdd, float minDistance, float maxDistance, float zoomSpeed) {
    float step = zoomAdd, lo = 0, hi = 0;
    if (_mode == CameraMode::View) {
        step = _viewModeZoomSpeed * zoomAdd;
        lo = _viewModeZoomDistanceMin;
        hi = _viewModeZoomDistanceMax;
    } else if (_mode == CameraMode::Object) {
        step = zoomAdd * zoomSpeed;
        lo = minDistance;
        hi = maxDistance;
    }
    float z = _currentZoomDistance - step;
    float over = z < lo ? z - lo : (z > hi ? z - hi : 0);
    _currentZoomDistance = eng::clamp(z, lo, hi);
    // The pivot moves by exactly the change of the clamped distance, so it never
    // drifts past a bound however hard the pinch pushes.
    eng::Transform& pv = Pivot();
    pv.setPosition(pv.position() + (_viewCentr - pv.position()).normalized() * (step + over));
    eng::log("_currentZoomDistance: " + eng::formatFloat(_currentZoomDistance));
}

eng::Vec3 CamController::GetMovePos(float x, float y) {
    eng::Camera* c = Camera();
    if (!c) return {};
    eng::Vec3 f = c->transform().forward() * y;
    eng::Vec3 r = c->transform().right() * x;
    return {f.x + r.x, 0, f.z + r.z};
}

float CamController::DistanceToTarget() const {
    eng::Camera* c = Camera();
    return c ? eng::distance(c->transform().position(), _viewCentr) : 0;
}

void CamController::follow() {
    eng::Transform& cam = Camera()->transform();
    eng::Transform& pv = Pivot();
    if (smoothTransform) {
        float dt = object().world().clock().deltaTime;
        cam.setPosition(eng::slerp(cam.position(), pv.position(), eng::clamp01(dt * _moveSmoothSpeed)));
        cam.setRotation(eng::nlerp(cam.rotation(), pv.rotation(), eng::clamp01(dt * _rotateSmoothSpeed)));
    } else {
        cam.setPosition(pv.position());
        cam.setRotation(pv.rotation());
    }
}

void CamController::holdObjectMode() {
    eng::Transform& pv = Pivot();
    pv.lookAt(_viewCentr);
    eng::Transform& cam = Camera()->transform();
    if (aimEase_ > 0) {
        float dt = object().world().clock().deltaTime;
        aimEase_ -= dt;
        eng::Vec3 d = _viewCentr - cam.position();
        if (d.sqrLength() > 1e-10f) {
            // Heading and pitch close in separately, so the turn never rolls the camera.
            float t = aimEase_ > 0 ? eng::clamp01(dt * 8) : 1.0f;
            eng::Vec3 from = cam.eulerAngles(), to = eng::Quat::lookRotation(d).eulerAngles();
            cam.setEulerAngles({from.x + eng::deltaAngle(from.x, to.x) * t, from.y + eng::deltaAngle(from.y, to.y) * t, 0});
        }
    } else {
        cam.lookAt(_viewCentr);
    }
    float p = pv.eulerAngles().x;
    float k = ClampAngle(p, ObjectModeAngleMin_X(), ObjectModeAngleMax_X());
    // The camera reaches the corrected pose through next frame's follow.
    if (p < k || p > k) pv.rotateAround(_viewCentr, pv.right(), k - p);
}

void CamController::holdViewMode() {
    eng::Transform& pv = Pivot();
    eng::Transform& cam = Camera()->transform();
    float p = pv.eulerAngles().x;
    float k = ClampAngle(p, _viewModeAngleMin_x, _viewModeAngleMax_x);
    if (p < k || p > k) pv.rotateAround(cam.position(), pv.right(), k - p);
    float h = eng::Quat::lookRotation(_viewCentr - cam.position()).eulerAngles().y;
    cam.setEulerAngles({cam.eulerAngles().x, h, 0});
    eng::Vec3 at = pv.position();
    pv.setPosition({at.x, _viewModeStartPosBehindTarget.y, at.z});
}

// ---------------------------------------------------------------- lifecycle

void CamController::awake() { instance_ = this; }

void CamController::start() {
    eng::Camera* c = Camera();
    if (!c) {
        eng::log("Main Camera is not found");
        object().setActive(false);
        return;
    }
    if (_autoUpdateTransformOnStart) {
        c->transform().setPosition(_startPosition);
        c->transform().setEulerAngles(_startAngle);
    }
    AddPhysicsRaycaster();
    ResetCamPos();
}

void CamController::lateUpdate() {
    // A camera destroyed after start-up leaves the rig idle rather than crashing.
    if (!Camera()) return;
    follow();
    if (_mode == CameraMode::Object)
        holdObjectMode();
    else
        holdViewMode();
}

void CamController::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
}
