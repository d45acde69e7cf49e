// Placing fireworks: the spawner's placed and layout copies, and the controller's
// catalogue pick with its spawn point, selection, layout and removal.
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "core/PyroSpawner.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/render/RenderComponents.h"

namespace {

// Low and High differ in _height, 0 against 7, so a test can tell from a position alone which
// template was used. Both carry a unit trigger box centred half a unit up: a copy at the origin
// spans y 0 to 1 and one at height 7 spans 7 to 8, so the two never overlap.
const char* kLow = R"({"name": "Low", "tag": "Pyro", "components": {
  "Pyrotechnics": {"_id": 1, "_height": 0, "ViewPos": [0, 3, 30], "ZoomMin": -5, "ZoomMax": 4},
  "BoxCollider": {"isTrigger": true, "center": [0, 0.5, 0], "size": [1, 1, 1]},
  "MeshRenderer": {"mesh": "cube", "material": {"color": [0.5, 0.5, 0.5, 1]}}}})";
const char* kHigh = R"({"name": "High", "tag": "Pyro", "components": {
  "Pyrotechnics": {"_id": 2, "_height": 7},
  "BoxCollider": {"isTrigger": true, "center": [0, 0.5, 0], "size": [1, 1, 1]},
  "MeshRenderer": {"mesh": "cube", "material": {"color": [0.5, 0.5, 0.5, 1]}}}})";
// The tag is all this template needs, since the sweep in the last test finds its objects by "Exp".
const char* kSpark = R"({"name": "Spark", "tag": "Exp"})";
// The stored spawn height is 3, which neither template has, so an unchanged spawn point cannot be
// mistaken for a selected height.
const char* kScene = R"({"objects": [
  {"name": "Spawner", "components": {"PyroSpawner": {}}},
  {"name": "Controller", "components": {"PyrotechnicsController": {
     "_spawnPoint": [0, 3, 0], "_pyroPrefList": ["template:Low", "template:High"]}}}]})";

class Spawn : public gt::GameTest {
protected:
    // Templates are loaded first because the scene's _pyroPrefList refers to them by the key
    // passed as the third argument.
    void SetUp() override {
        eng::loadTemplateText(w, kLow, "Low");
        eng::loadTemplateText(w, kHigh, "High");
        eng::loadTemplateText(w, kSpark, "Spark");
        eng::loadSceneText(w, kScene, "spawn.json");
        frame();
        // Both events are static and outlive the fixture, while the lambdas capture this. The
        // tokens are kept so that TearDown can detach them before the fixture's members are gone.
        spawnEvents = PyroSpawner::OnSpawnNewPyroObject.subscribe([this](Pyrotechnics* p) { spawned.push_back(p); });
        selectEvents = PyrotechnicsController::OnUpdateSelectedPyroPref.subscribe([this] { ++selections; });
    }
    void TearDown() override {
        PyroSpawner::OnSpawnNewPyroObject.unsubscribe(spawnEvents);
        PyrotechnicsController::OnUpdateSelectedPyroPref.unsubscribe(selectEvents);
    }
    PyrotechnicsController& pc() { return *PyrotechnicsController::Instance(); }
    PyroSpawner& spawner() { return *PyroSpawner::Instance(); }
    // Collects the fireworks standing in the world, layouts included. Templates are not among
    // them: with two loaded, three picks still give exactly three items.
    std::vector<Pyrotechnics*> placed() {
        std::vector<Pyrotechnics*> out;
        for (Pyrotechnics* p : w.findObjectsOfType<Pyrotechnics>()) out.push_back(p);
        return out;
    }
    eng::Color colour(Pyrotechnics* p) { return p->getComponent<eng::MeshRenderer>()->material->color; }

    std::vector<Pyrotechnics*> spawned;
    int selections = 0;
    int spawnEvents = 0, selectEvents = 0;
};

TEST_F(Spawn, TheSpawnPointTakesTheSelectedTemplatesHeight) {
    EXPECT_TRUE(gt::near(pc().SpawnPoint(), {0, 3, 0})) << "unchanged before any selection";
    pc().SelectPyroPref(2);
    EXPECT_TRUE(gt::near(pc().SpawnPoint(), {0, 7, 0}));
    EXPECT_TRUE(gt::near(pc()._spawnPoint, {0, 7, 0})) << "the stored field itself changes";
    // No template has _id 42, so the selection becomes null. That still counts as a change, which
    // gives the second selection event after the one for template 2.
    pc().SelectPyroPref(42);
    EXPECT_EQ(pc().SelectedPyroPref(), nullptr);
    EXPECT_TRUE(gt::near(pc().SpawnPoint(), {0, 7, 0})) << "without a selection the last height stays";
    EXPECT_EQ(selections, 2);
}

TEST_F(Spawn, EveryPickAddsAWhiteFireworkAtTheSpawnPointAndAnnouncesIt) {
    pc().SelectAndSpawnPref(1);
    pc().SelectAndSpawnPref(2);
    pc().SelectAndSpawnPref(2);  // the same template again: no selection event, another firework
    frame();
    ASSERT_EQ(spawned.size(), 3u) << "one spawn event per pick";
    EXPECT_EQ(selections, 2);
    auto items = placed();
    ASSERT_EQ(items.size(), 3u) << "earlier fireworks stay";
    std::vector<float> heights;
    for (Pyrotechnics* p : items) {
        eng::Vec3 at = p->transform().position();
        EXPECT_FLOAT_EQ(at.x, 0);
        EXPECT_FLOAT_EQ(at.z, 0);
        // The comparison below depends on the order in which the world returns the fireworks,
        // which has to be the order of the picks: 1, 2, 2 gives heights 0, 7, 7.
        heights.push_back(at.y);
        EXPECT_EQ(p->InstallState(), PyroInstallState::Installed);
        EXPECT_EQ(colour(p), (eng::Color{1, 1, 1, 1}));
        EXPECT_FALSE(p->IsLayout());
    }
    EXPECT_EQ(heights, (std::vector<float>{0, 7, 7})) << "each at its own template's height";
    EXPECT_EQ(pc().SpawnedPyro(), spawned.back());
}

TEST_F(Spawn, ALayoutIsAGreenGhostAtTheOriginThatTurnsRedOverAnotherFirework) {
    pc().CreateLayout();
    EXPECT_EQ(spawner().LayoutActive(), nullptr) << "nothing selected, nothing raised";
    pc().SelectAndSpawnPref(1);  // a placed firework at (0, 0, 0)
    pc().CreateLayout();
    Pyrotechnics* ghost = spawner().LayoutActive();
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->IsLayout());
    // A fresh copy starts as installable even though a firework already stands there. The overlap
    // is only found when a frame runs, hence the second check after frame().
    EXPECT_EQ(ghost->InstallState(), PyroInstallState::CanBeInstalled);
    EXPECT_TRUE(gt::near(ghost->transform().position(), {0, 0, 0}));
    frame();
    EXPECT_EQ(ghost->InstallState(), PyroInstallState::NotCanBeInstalled) << "the placed firework overlaps it";
    EXPECT_EQ(colour(ghost), (eng::Color{1, 0, 0, 1}));
    // Five units along x leaves a gap of four between the unit boxes, so the next frame has to
    // turn the copy green again.
    ghost->transform().setPosition({5, 0, 0});
    frame();
    EXPECT_EQ(ghost->InstallState(), PyroInstallState::CanBeInstalled) << "clear of it again";
    EXPECT_EQ(colour(ghost), (eng::Color{0, 1, 0, 1}));

    pc().SelectAndSpawnPref(2);
    EXPECT_EQ(spawner().LayoutActive(), ghost) << "a pick keeps the layout active";
    pc().CreateLayout();
    EXPECT_NE(spawner().LayoutActive(), ghost) << "a new layout takes over";
    EXPECT_TRUE(ghost->object().activeInHierarchy()) << "the old one stays, untracked";
}

// A layout that was installed, cancelled or destroyed no longer holds the camera.
TEST_F(Spawn, TheSpawnerLetsGoOfALayoutOnceItIsInstalledOrGone) {
    pc().SelectAndSpawnPref(2);  // stands at height 7, clear of a copy at the origin
    pc().CreateLayout();
    Pyrotechnics* ghost = spawner().LayoutActive();
    ASSERT_NE(ghost, nullptr);
    // Run a frame before installing so that the state reflects a real overlap check and not just
    // the value a new copy starts with.
    frame();
    ASSERT_EQ(ghost->InstallState(), PyroInstallState::CanBeInstalled);
    ghost->Install();
    EXPECT_EQ(spawner().LayoutActive(), nullptr) << "installed: a placed firework now";
    EXPECT_FALSE(ghost->IsLayout());
    EXPECT_TRUE(ghost->object().activeInHierarchy()) << "and it stays where it is";

    pc().CreateLayout();
    // A Ref reads as null once its object is destroyed, so it can be tested after the frame below,
    // where a raw pointer would dangle.
    eng::Ref<Pyrotechnics> second(spawner().LayoutActive());
    ASSERT_TRUE(second.get());
    spawner().CancelLayout();
    EXPECT_EQ(spawner().LayoutActive(), nullptr) << "forgotten at once, before the destroy stage";
    frame();
    EXPECT_FALSE(second.get()) << "cancel destroys the copy";
    spawner().CancelLayout();  // nothing active: nothing happens

    pc().CreateLayout();
    Pyrotechnics* third = spawner().LayoutActive();
    // This goes through the world and not the spawner, so the spawner gets no CancelLayout call
    // and has to notice the loss by itself.
    w.destroy(&third->object());
    frame();
    EXPECT_EQ(spawner().LayoutActive(), nullptr) << "a copy destroyed elsewhere counts as absent";

    // Installing a copy that is not the active layout leaves the active one alone.
    pc().CreateLayout();
    Pyrotechnics* old = spawner().LayoutActive();
    pc().CreateLayout();
    Pyrotechnics* active = spawner().LayoutActive();
    // The first copy was installed at the origin and the active one stands there too. Moving this
    // one to x = 40 lets the frame find it clear before Install is called.
    old->transform().setPosition({40, 0, 0});
    frame();
    old->Install();
    EXPECT_EQ(spawner().LayoutActive(), active);
}

TEST_F(Spawn, DestroyingTheSpawnedFireworkSweepsEveryExpObject) {
    int removed = 0;
    int token = PyrotechnicsController::OnDestroySpawnedPyro.subscribe([&] { ++removed; });
    pc().SelectAndSpawnPref(1);
    Pyrotechnics* first = pc().SpawnedPyro();
    pc().SelectAndSpawnPref(2);
    Pyrotechnics* second = pc().SpawnedPyro();
    // Refs are taken while both fireworks are alive, because the checks after the destroying frame
    // must tell a removed object from a remaining one.
    eng::Ref<Pyrotechnics> firstRef(first), secondRef(second);
    // The sparks are placed directly in the world at height 20, with no link to either firework,
    // so only a search by tag can find them.
    for (int i = 0; i < 3; ++i) w.instantiate(*w.findTemplate("Spark"), {float(i), 20, 0}, eng::Quat::identity());
    frame();
    ASSERT_EQ(w.findAllWithTag("Exp").size(), 3u);
    // Only the latest pick is removed: SpawnedPyro moved on from the first firework when the
    // second was spawned.
    pc().DestroySpawnedPyro();
    frame();
    PyrotechnicsController::OnDestroySpawnedPyro.unsubscribe(token);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(secondRef.get());
    EXPECT_EQ(pc().SpawnedPyro(), nullptr) << "the destroyed firework counts as absent";
    EXPECT_TRUE(firstRef.get()) << "the earlier firework stays";
    EXPECT_TRUE(w.findAllWithTag("Exp").empty()) << "the sweep is global";
    pc().DestroySpawnedPyro();  // nothing left to remove
    EXPECT_EQ(removed, 1);
}

}  // namespace
