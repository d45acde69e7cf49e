// Orbit and zoom of the camera rig from gestures. The rig only moves its pivot here;
// its own follow brings the camera along.
#include "input/CamTouchHandler.h"

#include "camera/CamController.h"
#include "core/MainController.h"
#include "core/PyroSpawner.h"
#include "core/PyrotechnicsController.h"
#include "engine/runtime/Log.h"

CamTouchHandler::~CamTouchHandler() {
    if (instance_ == this) instance_ = nullptr;
}

void CamTouchHandler::awake() {
    TouchHandler::awake();
    instance_ = this;
}

// The recognizer's Instance is left as it is, as the base hook is not run.
void CamTouchHandler::onDestroy() {
    instance_ = nullptr;
}

bool CamTouchHandler::gestureAllowed() {
    if (MainController::state != GameState::InGame) return false;
    // Without a spawner there is no layout being placed.
    PyroSpawner* spawner = PyroSpawner::Instance();
    return !(spawner && spawner->LayoutActive());
}

void CamTouchHandler::orbit(eng::Vec2 delta) {
    if (!gestureAllowed()) return;
    CamController* rig = CamController::Instance();
    if (!rig) return;
    rig->Rotate(delta * touchRotateSpeed);
}

void CamTouchHandler::OnMove(eng::Touch touch) {
    orbit(touch.deltaPosition);
}

void CamTouchHandler::OnMouseMove(eng::Vec2 deltaPos) {
    orbit(deltaPos);
}

void CamTouchHandler::OnSwap(std::array<eng::Touch, 2>, float deltaDistance) {
    if (!gestureAllowed()) return;
    eng::log("ONSWAP");
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    Pyrotechnics* pyro = pc ? pc->SpawnedPyro() : nullptr;
    float min = 1, max = 1, speed = 1;
    if (pyro) {
        min = pyro->MinDistance();
        max = pyro->MaxDistance();
        speed = pyro->ZoomSpeed();
    }
    if (CamController* rig = CamController::Instance()) rig->Zoom(touchZoomSpeed * deltaDistance, min, max, speed);
}

void CamTouchHandler::OnMouseRotate(eng::Vec2) {
    eng::log("OnMouseRotate");
}
void CamTouchHandler::OnDoubleMove(std::array<eng::Touch, 2>, eng::Vec2) {}
void CamTouchHandler::OnDoubleClick(eng::Touch) {}
void CamTouchHandler::OnMouseScroll() {}
void CamTouchHandler::OnMouseDoubleClick() {}
