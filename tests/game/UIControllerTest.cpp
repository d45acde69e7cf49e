// The game screen controller so far: the screen switch with the game state, the
// camera-mode handlers with their button swap, and the camera's return to object
// mode whenever a firework is placed. Panels and buttons are optional.
#include "ui/UIController.h"

#include "GameTestUtil.h"
#include "camera/CamController.h"
#include "core/MainController.h"
#include "core/PyroSpawner.h"
#include "engine/assets/SceneLoader.h"
#include "engine/scene/World.h"

namespace {

const char* kItem = R"({"name": "Item", "tag": "Pyro", "components": {"Pyrotechnics": {"_id": 2}}})";

const char* kWired = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
  {"name": "CamRig", "components": {"CamController": {"_startPosition": [0, 20, 0]}}},
  {"name": "PyroSpawner", "components": {"PyroSpawner": {}}},
  {"name": "PanelGame"}, {"name": "PanelMenu"}, {"name": "BtnView"}, {"name": "BtnObj"},
  {"name": "UI", "components": {"UIController": {
      "panel_game": "PanelGame", "panel_menu": "PanelMenu", "btn_camModeView": "BtnView", "btn_camModeObj": "BtnObj"}}}
]})";

// Nothing bound and no camera rig: every handler still does its own part.
const char* kBare = R"({"objects": [{"name": "UI", "components": {"UIController": {}}}]})";

class UIControllerTest : public gt::GameTest {
protected:
    void load(const char* scene) {
        eng::loadTemplateText(w, kItem, "item");
        eng::loadSceneText(w, scene, "ui.json");
        frame();
    }
    void TearDown() override { MainController::state = GameState::InMenu; }
    UIController& ui() { return *UIController::Instance(); }
    bool shown(const char* name) { return gt::rootNamed(w, name)->activeSelf(); }
    void place() { PyroSpawner::Instance()->CreateObject(*w.findTemplate("item")->getComponent<Pyrotechnics>(), {}); }
};

TEST_F(UIControllerTest, ScreensSwitchPanelsAndTheGameState) {
    load(kWired);
    ui().ToGame();
    EXPECT_EQ(MainController::state, GameState::InGame);
    EXPECT_TRUE(shown("PanelGame"));
    EXPECT_FALSE(shown("PanelMenu"));
    ui().ToMenu();
    EXPECT_EQ(MainController::state, GameState::InMenu);
    EXPECT_FALSE(shown("PanelGame"));
    EXPECT_TRUE(shown("PanelMenu"));
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::Object) << "neither switch touches the camera";
}

TEST_F(UIControllerTest, CameraModeHandlersSetTheRigAndOfferTheOtherButton) {
    load(kWired);
    ui().SetCamViewMode();
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::View);
    EXPECT_FALSE(shown("BtnView"));
    EXPECT_TRUE(shown("BtnObj"));
    ui().SetCamObjectMode();
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::Object);
    EXPECT_TRUE(shown("BtnView"));
    EXPECT_FALSE(shown("BtnObj"));
}

TEST_F(UIControllerTest, EveryPlacedFireworkReturnsTheCameraToObjectMode) {
    load(kWired);
    ui().SetCamViewMode();
    place();
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::Object);
    EXPECT_TRUE(shown("BtnView"));
    EXPECT_FALSE(shown("BtnObj"));

    // Once the controller is gone a placement no longer reaches it.
    ui().SetCamViewMode();
    w.destroyImmediate(&ui().object());
    EXPECT_EQ(UIController::Instance(), nullptr);
    place();
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::View);
}

TEST_F(UIControllerTest, WithNothingBoundOnlyTheStateChanges) {
    load(kBare);
    ui().ToGame();
    EXPECT_EQ(MainController::state, GameState::InGame);
    ui().SetCamViewMode();
    ui().SetCamObjectMode();
    ui().ToMenu();
    EXPECT_EQ(MainController::state, GameState::InMenu);
}

}  // namespace
