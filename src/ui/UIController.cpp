// The screen switch and the camera-mode handlers of the game screen controller.
#include "ui/UIController.h"

#include "camera/CamController.h"
#include "core/MainController.h"
#include "core/PyroSpawner.h"
#include "engine/scene/SceneObject.h"

namespace {

void setShown(const eng::Ref<eng::SceneObject>& o, bool shown) {
    if (eng::SceneObject* p = o.get()) p->setActive(shown);
}

}  // namespace

void UIController::ToGame() {
    setShown(panel_game, true);
    setShown(panel_menu, false);
    MainController::state = GameState::InGame;
}

void UIController::ToMenu() {
    setShown(panel_game, false);
    setShown(panel_menu, true);
    MainController::state = GameState::InMenu;
}

void UIController::SetCamViewMode() {
    setShown(btn_camModeView, false);
    setShown(btn_camModeObj, true);
    if (CamController* rig = CamController::Instance()) rig->SetMode(CameraMode::View);
}

void UIController::SetCamObjectMode() {
    setShown(btn_camModeView, true);
    setShown(btn_camModeObj, false);
    if (CamController* rig = CamController::Instance()) rig->SetMode(CameraMode::Object);
}

void UIController::awake() {
    instance_ = this;
    spawnToken_ = PyroSpawner::OnSpawnNewPyroObject.subscribe([this](Pyrotechnics*) { SetCamObjectMode(); });
}

void UIController::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
    PyroSpawner::OnSpawnNewPyroObject.unsubscribe(spawnToken_);
}
