// The game screen controller: the catalogue's page order and build, the screen switch
// with the game state, the sky, camera-mode and layout controls, the debug long press,
// and the camera's return to object mode whenever a firework is placed. Panels and
// buttons are optional.
#include "ui/UIController.h"

#include "GameTestUtil.h"
#include "camera/CamController.h"
#include "core/MainController.h"
#include "core/PyroSpawner.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "input/PointerHandler.h"

namespace {

// Only place() uses this template. It is looked up as "item", the key given on loading, and not by
// the object's own name "Item".
const char* kItem = R"({"name": "Item", "tag": "Pyro", "components": {"Pyrotechnics": {"_id": 2}}})";

// The UIController names its panels and buttons by object name, so renaming an object here also
// means changing the binding below it. There is no PyrotechnicsController: the placements in these
// tests go straight to the spawner.
const char* kWired = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
  {"name": "CamRig", "components": {"CamController": {"_startPosition": [0, 20, 0]}}},
  {"name": "PyroSpawner", "components": {"PyroSpawner": {}}},
  {"name": "PanelGame"}, {"name": "PanelMenu"}, {"name": "BtnView", "components": {"Button": {}}}, {"name": "BtnObj", "components": {"Button": {}}},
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
    // The game state is static and survives the world, so a test that ends in the game would
    // otherwise start the next one there.
    void TearDown() override { MainController::state = GameState::InMenu; }
    UIController& ui() { return *UIController::Instance(); }
    // Reads the object's own active flag, not that of its parents. The object has to exist, as the
    // lookup result is used unchecked.
    bool shown(const char* name) { return gt::rootNamed(w, name)->activeSelf(); }
    // Spawns through the spawner directly, without a selection. Whatever the controller does in
    // response can only come from the spawn itself.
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

// Each handler hides the button of the mode it has just set and shows the other one, so exactly
// one of the two is visible after either call.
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
    // The rig has to leave object mode first, or the return to it after place() would prove
    // nothing.
    ui().SetCamViewMode();
    place();
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::Object);
    EXPECT_TRUE(shown("BtnView"));
    EXPECT_FALSE(shown("BtnObj"));

    // Once the controller is gone a placement no longer reaches it.
    ui().SetCamViewMode();
    // The spawner lives on after the controller. If the controller's handler stayed subscribed,
    // the next placement would call into a destroyed object; the camera staying in View shows that
    // it is detached.
    w.destroyImmediate(&ui().object());
    EXPECT_EQ(UIController::Instance(), nullptr);
    place();
    EXPECT_EQ(CamController::Instance()->Mode(), CameraMode::View);
}

// With kBare neither panels, buttons nor a camera rig exist, so each handler has to skip what is
// absent and still set the state.
TEST_F(UIControllerTest, WithNothingBoundOnlyTheStateChanges) {
    load(kBare);
    ui().ToGame();
    EXPECT_EQ(MainController::state, GameState::InGame);
    ui().SetCamViewMode();
    ui().SetCamObjectMode();
    ui().ToMenu();
    EXPECT_EQ(MainController::state, GameState::InMenu);
}

TEST(UIControllerPages, PositionsReadRowByRowWithinEachPage) {
    // No world is needed, since the mapping depends only on the position and on the two page size
    // fields.
    UIController c;
    std::vector<int> numbers;
    for (int p = 1; p <= 12; ++p) numbers.push_back(c.GetPyroIdByPosInList(p));
    EXPECT_EQ(numbers, (std::vector<int>{1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 12}));
    // A page holds rows x columns numbers. Counting i from 0 within the page, the number is (i %
    // rows) * columns + i / rows + 1, plus the pages before it. With 2 and 3, the second position
    // gives 1 * 3 + 0 + 1 = 4 and the third 0 + 1 + 1 = 2. Position 7 opens the second page and
    // gives 7.
    c.rows_pyroList = 2;
    c.columns_pyroList = 3;
    numbers.clear();
    for (int p = 1; p <= 7; ++p) numbers.push_back(c.GetPyroIdByPosInList(p));
    EXPECT_EQ(numbers, (std::vector<int>{1, 4, 2, 5, 3, 6, 7}));
}

// A catalogue of N numbered templates, an entry template and a container.
std::string catalogueScene(int n, const std::string& level) {
    // Builds the body of a JSON array, with a comma before every item but the first: n = 2 gives
    // "template:p1", "template:p2".
    std::string prefs;
    for (int i = 1; i <= n; ++i) prefs += std::string(i > 1 ? ", " : "") + "\"template:p" + std::to_string(i) + "\"";
    // The level text is inserted as it stands, so it has to be a valid JSON array; "[]" hides
    // nothing.
    return R"({"objects": [
  {"name": "PyroSpawner", "components": {"PyroSpawner": {}}},
  {"name": "CamRig", "components": {"CamController": {}}},
  {"name": "PC", "components": {"PyrotechnicsController": {"CamContr": "CamRig", "_pyroPrefList": [)" +
           prefs + R"(]}}},
  {"name": "List", "components": {"RectTransform": {}}},
  {"name": "UI", "components": {"UIController": {"ui_pyroPref": "template:entry", "pyroListParent": "List",
      "level": )" + level + R"(}}}
]})";
}

class Catalogue : public gt::GameTest {
protected:
    void load(int n, const std::string& level = "[]") {
        // Numbers run from 1 to n without gaps, and the keys p1 to pn have to match those that
        // catalogueScene writes into the preference list.
        for (int i = 1; i <= n; ++i)
            eng::loadTemplateText(w, R"({"name": "P", "components": {"Pyrotechnics": {"_id": )" + std::to_string(i) +
                                         R"(, "_sprite": ")" + std::to_string(i) + R"("}}})",
                                  "p" + std::to_string(i));
        eng::loadTemplateText(w, R"({"name": "Entry", "components": {"UIelement_pyrotechnics": {}}})", "entry");
        eng::loadSceneText(w, catalogueScene(n, level), "catalogue.json");
        frame();
    }
    void TearDown() override { MainController::state = GameState::InMenu; }
    // Returns the catalogue numbers in list order. Entries whose object is gone are skipped, and
    // activeOnly also drops those that exist but are hidden, so the two calls together tell hidden
    // from never created.
    std::vector<int> ids(bool activeOnly = false) {
        std::vector<int> out;
        for (auto& e : UIController::Instance()->ui_pyroList)
            if (e.get() && (!activeOnly || e->object().activeSelf())) out.push_back(e->Id());
        return out;
    }
};

TEST_F(Catalogue, EntriesFollowThePageOrderAndSkipNumbersWithoutATemplate) {
    load(8);
    // Eight templates mean positions 1 to 8, which map to 1, 3, 5, 2, 4, 6, 7, 9. There is no
    // template 9, and 8 would only come at position 10, so seven entries remain.
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 5, 2, 4, 6, 7})) << "position 8 maps to 9: template 8 gets no entry";
    auto& list = gt::rootNamed(w, "List")->transform();
    // Asserted, not just expected, because the next line reads the child at index 1.
    ASSERT_EQ(list.childCount(), 7);
    EXPECT_EQ(list.getChild(1)->object().getComponent<UIelement_pyrotechnics>()->Id(), 3) << "entries go into the container in order";

    // A rebuild replaces the entries instead of adding to them.
    UIController::Instance()->UpdatePyroList();
    // The count is taken after a frame, so that old entries waiting for the destroy stage are gone
    // and only the new ones are counted.
    frame();
    EXPECT_EQ(list.childCount(), 7);
}

TEST_F(Catalogue, SixTemplatesFillOnePage) {
    // Six is exactly one page, so every position maps to an existing template and none is skipped.
    load(6);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 5, 2, 4, 6}));
}

TEST_F(Catalogue, LevelNumbersAreHiddenWhileTheSkinVideoIsNotReady) {
    // The 4 hides its entry, while 42 matches no template and must simply have no effect.
    load(6, "[4, 42]");
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 5, 2, 4, 6})) << "still created and listed";
    EXPECT_EQ(ids(true), (std::vector<int>{1, 3, 5, 2, 6}));
}

TEST_F(Catalogue, SelectionMarksTheEntryAndPicksItAgain) {
    load(6);
    auto& pc = *PyrotechnicsController::Instance();
    // The selection has to exist before UpdatePyroSelection, which looks for the entry to mark.
    // This pick also places a firework, so the count is taken after it.
    pc.SelectAndSpawnPref(3);
    size_t before = w.findObjectsOfType<Pyrotechnics>().size();
    UIController::Instance()->UpdatePyroSelection();
    // The template is already selected, but picking it again still spawns, which adds exactly one
    // firework.
    EXPECT_EQ(w.findObjectsOfType<Pyrotechnics>().size(), before + 1) << "the marked entry picks its firework again";
}

TEST_F(UIControllerTest, TheLayoutButtonRaisesACopyAndInstallOrCancelEndsIt) {
    // Height 9 keeps the picked firework well above a copy raised at the origin, whose box is one
    // unit high. Otherwise the copy could not be installed further down.
    eng::loadTemplateText(w, R"({"name": "Low", "tag": "Pyro", "components": {"Pyrotechnics": {"_id": 1, "_height": 9},
        "BoxCollider": {"isTrigger": true, "size": [1, 1, 1]}}})", "low");
    eng::loadSceneText(w, R"({"objects": [
      {"name": "PyroSpawner", "components": {"PyroSpawner": {}}},
      {"name": "CamRig", "components": {"CamController": {}}},
      {"name": "PC", "components": {"PyrotechnicsController": {"CamContr": "CamRig", "_pyroPrefList": ["template:low"]}}},
      {"name": "BtnLayout", "components": {"RectTransform": {}, "PointerHandler": {"_objectId": 1}}},
      {"name": "Other", "components": {"RectTransform": {}, "PointerHandler": {"_objectId": 2}}},
      {"name": "Bar"},
      {"name": "UI", "components": {"UIController": {"layoutBar": "Bar", "btn_layout": "BtnLayout"}}}
    ]})", "layout.json");
    frame();
    EXPECT_FALSE(shown("Bar")) << "no copy, no Install/Cancel";
    auto& spawner = *PyroSpawner::Instance();
    // Calls the handler directly with empty event data, so no pointer position or hit test is
    // involved; only the handler's _objectId matters.
    auto down = [&](const char* name) { gt::rootNamed(w, name)->getComponent<PointerHandler>()->onPointerDown({}); };
    down("BtnLayout");
    EXPECT_EQ(spawner.LayoutActive(), nullptr) << "nothing selected yet";
    PyrotechnicsController::Instance()->SelectAndSpawnPref(1);
    down("Other");
    EXPECT_EQ(spawner.LayoutActive(), nullptr) << "only object number 1 raises a copy";
    down("BtnLayout");
    ASSERT_NE(spawner.LayoutActive(), nullptr);
    // Whether the bar and the button show is checked after a frame, both when a copy is raised and
    // when it ends.
    frame();
    EXPECT_TRUE(shown("Bar"));
    EXPECT_FALSE(shown("BtnLayout"));

    ui().CancelLayout();
    frame();
    EXPECT_EQ(spawner.LayoutActive(), nullptr);
    EXPECT_FALSE(shown("Bar"));
    EXPECT_TRUE(shown("BtnLayout"));

    down("BtnLayout");
    Pyrotechnics* copy = spawner.LayoutActive();
    frame();
    // Asserted because everything after InstallLayout only makes sense if the copy was free to be
    // placed.
    ASSERT_EQ(copy->InstallState(), PyroInstallState::CanBeInstalled) << "the firework stands at 9, clear of the copy";
    ui().InstallLayout();
    frame();
    EXPECT_EQ(spawner.LayoutActive(), nullptr);
    // The copy itself becomes the placed firework; it is not replaced by a new object, so the
    // pointer still serves here.
    EXPECT_FALSE(copy->IsLayout());
    EXPECT_FALSE(shown("Bar"));
}

TEST_F(UIControllerTest, SkyButtonsSwitchTheLightAndTheSkyFollowsIt) {
    // The sun starts inactive, so the scene opens at night, and the buttons start to match: ToDay
    // is shown and ToNight hidden.
    eng::loadSceneText(w, R"({"objects": [
      {"name": "Sun", "active": false, "components": {"Light": {}, "SkyByLight": {"nightLight": "Fill"}}},
      {"name": "Fill", "components": {"Light": {}}},
      {"name": "GM", "components": {"MainController": {"spotLight": "Sun"}}},
      {"name": "ToDay", "components": {"Button": {}}}, {"name": "ToNight", "active": false, "components": {"Button": {}}},
      {"name": "UI", "components": {"UIController": {"btn_skyboxToDay": "ToDay", "btn_skyboxToNight": "ToNight"}}}
    ]})", "sky.json");
    frame();
    EXPECT_TRUE(w.renderSettings().nightSky);
    // No frame runs between the handler and the checks below, so light, buttons and sky settings
    // all have to change within the call.
    ui().ChangleSkyboxToDay();
    EXPECT_TRUE(shown("Sun"));
    EXPECT_FALSE(shown("ToDay"));
    EXPECT_TRUE(shown("ToNight"));
    EXPECT_FALSE(w.renderSettings().nightSky) << "day sky";
    EXPECT_GT(w.renderSettings().ambient.r, 0.3f);
    EXPECT_FALSE(shown("Fill")) << "the night's fill light is off by day";
    ui().ChangleSkyboxToNight();
    EXPECT_FALSE(shown("Sun"));
    EXPECT_TRUE(shown("ToDay"));
    EXPECT_FALSE(shown("ToNight"));
    EXPECT_TRUE(w.renderSettings().nightSky) << "night sky with stars";
    // The bounds of 0.3 by day and 0.2 by night leave a gap, so the two ambient levels must differ
    // clearly without being fixed to exact values.
    EXPECT_LT(w.renderSettings().ambient.r, 0.2f);
    EXPECT_TRUE(shown("Fill"));
}

// Held for exactly 4 s the dialog stays shut; any longer opens it. Time scale plays no part.
TEST_F(UIControllerTest, TheDebugControlOpensOnlyAfterMoreThanFourSeconds) {
    load(kBare);
    // With scaled time standing still, a hold measured by it would last 0 s and never open the
    // dialog, so the 4.25 s case only passes on real time.
    w.clock().timeScale = 0;
    struct Hold {
        double seconds;
        bool opens;
    };
    // The short hold comes last, to show that the long one before it leaves nothing behind that
    // would open the dialog again.
    for (Hold h : {Hold{4.0, false}, Hold{4.25, true}, Hold{0.5, false}}) {
        // A fresh capture for each hold, so a line logged by an earlier round cannot satisfy this
        // one.
        eng::LogCapture log;
        ui().Down();
        EXPECT_TRUE(log.contains("Down:" + eng::formatFloat(float(w.clock().realtimeSinceStartup))));
        // The whole hold is a single frame of that length, which puts the release exactly
        // h.seconds after the press.
        frame(h.seconds);
        ui().Up();
        EXPECT_EQ(log.contains("调用调试"), h.opens) << h.seconds;
        const float now = float(w.clock().realtimeSinceStartup);
        // The text holds the moment of release and then the length of the hold, taken as the
        // difference to the time the controller stored on Down.
        EXPECT_TRUE(log.contains(eng::formatFloat(now) + "Up:" + eng::formatFloat(now - ui().time))) << h.seconds;
    }
    w.clock().timeScale = 1;
}

}  // namespace
