// The app controller: its single instance, the static game state that outlives
// controllers, the main light switch, and key D that wipes the stored settings.
#include "core/MainController.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "GameTestUtil.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"

namespace {

const char* kScene = R"({"objects": [
  {"name": "Sun", "components": {"Light": {}}},
  {"name": "GameManager", "components": {"MainController": {"spotLight": "Sun"}}}
]})";

class MainControllerTest : public gt::GameTest {
protected:
    void SetUp() override {
        eng::loadSceneText(w, kScene, "main.json");
    }
    MainController* controller() { return w.findObjectOfType<MainController>(); }
    eng::SceneObject& sun() { return *gt::rootNamed(w, "Sun"); }
};

TEST_F(MainControllerTest, InstanceIsTheLiveControllerAndIsClearedOnAnyDestruction) {
    ASSERT_NE(controller(), nullptr);
    EXPECT_EQ(MainController::Instance(), controller());

    w.destroyImmediate(&controller()->object());
    EXPECT_EQ(MainController::Instance(), nullptr);

    // A second controller takes over; destroying the older one clears it all the same.
    eng::SceneObject* a = w.createObject("A");
    a->addComponent<MainController>();
    eng::SceneObject* b = w.createObject("B");
    auto* cb = b->addComponent<MainController>();
    EXPECT_EQ(MainController::Instance(), cb);
    w.destroyImmediate(a);
    EXPECT_EQ(MainController::Instance(), nullptr);
}

TEST_F(MainControllerTest, StateStartsInMenuAndSurvivesRecreation) {
    // Only the game screen writes the state, and no test in this program leaves it changed.
    EXPECT_EQ(MainController::state, GameState::InMenu);
    MainController::state = GameState::InGame;
    w.destroyImmediate(&controller()->object());
    frame();
    w.createObject("Again")->addComponent<MainController>();
    frame();
    EXPECT_EQ(MainController::state, GameState::InGame);
    MainController::state = GameState::InMenu;
}

TEST_F(MainControllerTest, EnableLightSwitchesTheLightsObject) {
    frame();
    controller()->EnableLight(false);
    EXPECT_FALSE(sun().activeSelf());
    controller()->EnableLight(false);
    EXPECT_FALSE(sun().activeSelf());
    controller()->EnableLight(true);
    EXPECT_TRUE(sun().activeSelf());
}

TEST_F(MainControllerTest, EnableLightWithoutALightDoesNothing) {
    eng::SceneObject* o = w.createObject("Bare");
    auto* bare = o->addComponent<MainController>();
    frame();
    eng::LogCapture logs;
    bare->EnableLight(false);
    bare->EnableLight(true);
    EXPECT_TRUE(logs.entries().empty());
    EXPECT_TRUE(sun().activeSelf());

    // A light whose object is gone counts as no light.
    controller()->EnableLight(false);
    w.destroyImmediate(&sun());
    controller()->EnableLight(true);
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(MainControllerTest, KeyDWipesEverySettingOncePerPressAndSavesAtOnce) {
    auto path = gt::scratchDir() / "settings.json";
    eng::StoredSettings s;
    s.load(path.string());
    s.setInt("FIREWORKADS7", 1);
    s.setInt("WORKALPHA", 1);
    s.setInt("WORKAUDIO", 1);
    w.setSettings(&s);
    eng::LogCapture logs;
    auto fileValues = [&] {
        std::ifstream f(path);
        return nlohmann::json::parse(f);
    };

    frames(3);
    EXPECT_EQ(s.values().size(), 3u) << "no key, no wipe";
    EXPECT_FALSE(std::filesystem::exists(path));

    frame(gt::kFrame, [](eng::InputState& in) { in.key("D", true); });
    EXPECT_TRUE(s.values().empty());
    ASSERT_TRUE(std::filesystem::exists(path)) << "written at once, not on the next save";
    EXPECT_EQ(fileValues(), nlohmann::json::object());
    EXPECT_EQ(logs.count("删除数据"), 1);
    EXPECT_EQ(logs.count("删除数据"), int(logs.entries().size())) << "nothing else is logged";

    // Held down: the key went down once, so the next values survive.
    s.setInt("WORKALPHA", 1);
    frames(10);
    EXPECT_EQ(s.getInt("WORKALPHA"), 1);
    EXPECT_EQ(logs.count("删除数据"), 1);

    frame(gt::kFrame, [](eng::InputState& in) { in.key("D", false); });
    frame(gt::kFrame, [](eng::InputState& in) { in.key("D", true); });
    EXPECT_FALSE(s.hasKey("WORKALPHA"));
    EXPECT_EQ(logs.count("删除数据"), 2);
    EXPECT_EQ(fileValues(), nlohmann::json::object());
    w.setSettings(nullptr);
}

}  // namespace
