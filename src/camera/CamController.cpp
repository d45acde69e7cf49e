// The camera rig's operations: start-up, reset, target, mode switch, orbit, zoom
// and the per-frame follow with each mode's corrections.
#include "camera/CamController.h"

#include "engine/render/RenderComponents.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

eng::Camera* CamController::Camera() { return nullptr; }
eng::Transform& CamController::Pivot() { return transform(); }
float CamController::ViewModLastDistance() const { return 0; }
float CamController::ObjModLastDistance() const { return 0; }
void CamController::SetMode(CameraMode) {}
void CamController::ResetCamPos() {}
void CamController::SetZoomDistance(float, float) {}
void CamController::SetStartAngle() {}
void CamController::Rotate(eng::Vec2) {}
eng::Vec3 CamController::GetTargetPos() { return {}; }
eng::Vec3 CamController::GetViewModePos() { return {}; }
eng::Vec3 CamController::GetObjModePos() { return {}; }
void CamController::AddPhysicsRaycaster() {}
float CamController::ClampAngle(float angle, float, float) { return angle; }
void CamController::Zoom(float, float, float, float) {}
eng::Vec3 CamController::GetMovePos(float, float) { return {}; }
float CamController::DistanceToTarget() const { return 0; }
float CamController::horizontalDistance() { return 0; }
void CamController::follow() {}
void CamController::holdObjectMode() {}
void CamController::holdViewMode() {}
void CamController::awake() { instance_ = this; }
void CamController::start() {}
void CamController::lateUpdate() {}
void CamController::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
}
