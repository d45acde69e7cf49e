// The camera gesture binding on the game's own scene: after a catalogue pick a
// one-finger move (or a mouse drag) orbits the rig about the firework and a pinch
// zooms it within the firework's bounds; in the menu, while a layout copy is raised,
// and for every other gesture the camera stays where it is.
#include "input/CamTouchHandler.h"

#include <functional>
#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "camera/CamController.h"
#include "core/MainController.h"
#include "core/PyroSpawner.h"
#include "core/PyrotechnicsController.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "ui/UIController.h"

namespace {

using eng::Touch;
using eng::TouchPhase;
using eng::Vec2;
using eng::Vec3;

Touch T(int id, TouchPhase p, Vec2 at, Vec2 d = {}) { return {id, at, d, p}; }

struct Pose {
    Vec3 position;
    eng::Quat rotation;
};

class CamTouchTest : public gt::GameTest {
protected:
    void SetUp() override {
        w.input().setScreenSize(1280, 720);
        eng::loadSceneFile(w, gt::kAssets + "/stage.json");
        frame();
    }
    void TearDown() override { MainController::state = GameState::InMenu; }

    /// What the harness's pick does: place firework 1 and switch to the game screen.
    void pick() {
        PyrotechnicsController::Instance()->SelectAndSpawnPref(1);
        UIController::Instance()->ToGame();
        frames(30);
    }
    CamController& rig() { return *CamController::Instance(); }
    CamTouchHandler& binding() { return *CamTouchHandler::Instance(); }
    Pose pivot() { return {rig().Pivot().position(), rig().Pivot().rotation()}; }
    float pivotToCentre() { return eng::distance(rig().Pivot().position(), rig()._viewCentr); }

    void touches(std::vector<Touch> ts) {
        frame(gt::kFrame, [&](eng::InputState& in) {
            for (const Touch& t : ts) in.addTouch(t);
        });
    }
    /// One finger lands, moves `steps` times by `d` pixels, lifts.
    void drag(Vec2 d, int steps = 10) {
        Vec2 at{150, 150};
        touches({T(0, TouchPhase::Began, at)});
        for (int i = 0; i < steps; ++i) {
            at += d;
            touches({T(0, TouchPhase::Moved, at, d)});
        }
        touches({T(0, TouchPhase::Ended, at)});
    }
    /// Two fingers about a point above the firework, `gap` apart, each frame `step` pixels wider.
    void pinch(float gap, float step, int steps = 10) {
        Vec2 c{640, 620};
        touches({T(0, TouchPhase::Began, c - Vec2{gap / 2, 0}), T(1, TouchPhase::Began, c + Vec2{gap / 2, 0})});
        for (int i = 0; i < steps; ++i) {
            gap += step;
            touches({T(0, TouchPhase::Moved, c - Vec2{gap / 2, 0}, {-step / 2, 0}),
                     T(1, TouchPhase::Moved, c + Vec2{gap / 2, 0}, {step / 2, 0})});
        }
        touches({T(0, TouchPhase::Ended, c - Vec2{gap / 2, 0}), T(1, TouchPhase::Ended, c + Vec2{gap / 2, 0})});
    }
    /// The mouse's left button down at `from`, dragged `steps` times by `d`, released.
    void mouseDrag(Vec2 from, Vec2 d, int steps = 10, bool shift = false) {
        Vec2 at = from;
        auto at_ = [&](int left) {
            frame(gt::kFrame, [&](eng::InputState& in) {
                in.key("LeftShift", shift);
                in.setMousePosition(at);
                in.mouseButton(0, left != 0);
            });
        };
        at_(1);
        for (int i = 0; i < steps; ++i) {
            at += d;
            at_(1);
        }
        at_(0);
        frame(gt::kFrame, [](eng::InputState& in) { in.key("LeftShift", false); });
    }
};

void expectSamePose(const Pose& a, const Pose& b, const std::string& what) {
    EXPECT_TRUE(gt::near(a.position, b.position)) << what << ": pivot moved";
    EXPECT_LT(gt::angleDiff(a.rotation, b.rotation), 1e-3) << what << ": pivot turned";
}

TEST_F(CamTouchTest, OneFingerMoveOrbitsTheCameraAboutTheFirework) {
    pick();
    ASSERT_EQ(MainController::state, GameState::InGame);
    ASSERT_EQ(rig().Mode(), CameraMode::Object);
    Vec3 centre = rig()._viewCentr;
    float radius = pivotToCentre();
    float heading = rig().Pivot().eulerAngles().y;

    drag({20, 0});
    // 10 moves of 20 px, scaled to the base width (667 / 1280) and by 0.25 degrees a pixel.
    float turned = eng::deltaAngle(heading, rig().Pivot().eulerAngles().y);
    EXPECT_NEAR(std::fabs(turned), 10 * 20 * 667.0f / 1280 * 0.25f, 0.01f);
    EXPECT_NEAR(pivotToCentre(), radius, 1e-3f) << "an orbit keeps the distance";
    EXPECT_TRUE(gt::near(rig()._viewCentr, centre));

    // The camera follows the pivot and keeps looking at the firework.
    frames(240);
    eng::Transform& cam = CamController::Camera()->transform();
    EXPECT_TRUE(gt::near(cam.position(), rig().Pivot().position(), 1e-2f));
    EXPECT_LT(eng::angleBetween(cam.forward(), centre - cam.position()), 0.5f);

    // The opposite move turns back.
    drag({-20, 0});
    EXPECT_NEAR(eng::deltaAngle(heading, rig().Pivot().eulerAngles().y), 0, 0.01f);
}

// The rig gets exactly touchRotateSpeed times the recognizer's (scaled) delta.
TEST_F(CamTouchTest, RotateGetsTheDeltaTimesTheRotateSpeed) {
    pick();
    binding()._deltaPositionRelativeToResolution = false;
    binding().touchRotateSpeed = 0.2f;
    touches({T(0, TouchPhase::Began, {150, 150})});
    eng::Transform& pv = rig().Pivot();
    Pose before = pivot();
    touches({T(0, TouchPhase::Moved, {160, 146}, {10, -4})});
    Pose byTouch = pivot();
    touches({T(0, TouchPhase::Ended, {160, 146})});

    pv.setPosition(before.position);
    pv.setRotation(before.rotation);
    rig().Rotate({2, -0.8f});
    frame();
    expectSamePose(pivot(), byTouch, "Rotate(2, -0.8) against the touch");
    EXPECT_GT(gt::angleDiff(before.rotation, byTouch.rotation), 1.0) << "the move did turn the pivot";
}

TEST_F(CamTouchTest, MouseDragOrbitsWhenTheRecognizerReadsTheMouse) {
    pick();
    binding().touchControl = false;
    float heading = rig().Pivot().eulerAngles().y;
    mouseDrag({150, 150}, {20, 0});
    // The first 20 px step crosses the threshold from the press point and is reported too.
    EXPECT_NEAR(std::fabs(eng::deltaAngle(heading, rig().Pivot().eulerAngles().y)), 10 * 20 * 667.0f / 1280 * 0.25f,
                0.01f);
}

// Fingers spreading zoom in until the firework's closest distance, pinching them
// together zooms out until its farthest; the pivot stays that far from the centre.
TEST_F(CamTouchTest, PinchZoomsWithinTheFireworksBounds) {
    pick();
    Pyrotechnics* pyro = PyrotechnicsController::Instance()->SpawnedPyro();
    ASSERT_NE(pyro, nullptr);
    float start = rig()._currentZoomDistance;
    ASSERT_GT(start, pyro->MinDistance());
    ASSERT_LT(start, pyro->MaxDistance());

    eng::LogCapture log;
    pinch(300, 4, 3);
    float closer = rig()._currentZoomDistance;
    EXPECT_LT(closer, start);
    EXPECT_GT(closer, pyro->MinDistance()) << "a short pinch zooms a little";
    EXPECT_NEAR(pivotToCentre(), closer, 1e-3f);
    EXPECT_TRUE(log.contains("ONSWAP"));

    pinch(200, 20, 40);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, pyro->MinDistance());
    EXPECT_NEAR(pivotToCentre(), pyro->MinDistance(), 1e-3f);

    pinch(1000, -20, 40);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, pyro->MaxDistance());
    EXPECT_NEAR(pivotToCentre(), pyro->MaxDistance(), 1e-3f);
}

// Without a spawned firework the bounds are [1, 1]: the first step pins the zoom
// distance at 1 and later steps do not move the pivot.
TEST_F(CamTouchTest, PinchWithoutAFireworkPinsTheZoomAtOne) {
    MainController::state = GameState::InGame;
    frames(5);
    ASSERT_EQ(PyrotechnicsController::Instance()->SpawnedPyro(), nullptr);
    ASSERT_EQ(rig().Mode(), CameraMode::Object);
    Vec2 c{640, 620};
    auto both = [&](float gap, TouchPhase ph, float step) {
        touches({T(0, ph, c - Vec2{gap / 2, 0}, {-step / 2, 0}), T(1, ph, c + Vec2{gap / 2, 0}, {step / 2, 0})});
    };
    both(200, TouchPhase::Began, 0);
    both(210, TouchPhase::Moved, 10);
    both(220, TouchPhase::Moved, 10);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, 1);
    Pose pinned = pivot();
    both(230, TouchPhase::Moved, 10);
    both(240, TouchPhase::Moved, 10);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, 1);
    EXPECT_TRUE(gt::near(pivot().position, pinned.position)) << "pinned: the camera no longer moves";
}

struct GateCase {
    const char* name;
    bool inGame;
    bool layout;
    std::function<void(CamTouchTest&)> gesture;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Gate : public CamTouchTest, public ::testing::WithParamInterface<GateCase> {
public:
    void drag_() { drag({20, 10}); }
    void pinch_() { pinch(200, 20); }
    void mouse_() {
        binding().touchControl = false;
        mouseDrag({150, 150}, {20, 10});
    }
};

// The gesture runs after the pick; the state and the layout copy decide.
TEST_P(Gate, GesturesLeaveTheCameraAlone) {
    const GateCase& c = GetParam();
    pick();
    if (!c.inGame) MainController::state = GameState::InMenu;
    if (c.layout) {
        PyrotechnicsController::Instance()->CreateLayout();
        ASSERT_NE(PyroSpawner::Instance()->LayoutActive(), nullptr);
    }
    frames(5);
    Pose before = pivot();
    float zoom = rig()._currentZoomDistance;
    eng::LogCapture log;
    c.gesture(*this);
    expectSamePose(pivot(), before, c.name);
    EXPECT_EQ(rig()._currentZoomDistance, zoom);
    EXPECT_FALSE(log.contains("ONSWAP"));
}

INSTANTIATE_TEST_SUITE_P(
    Binding, Gate,
    ::testing::Values(GateCase{"MoveInTheMenu", false, false, [](CamTouchTest& t) { static_cast<Gate&>(t).drag_(); }},
                      GateCase{"MouseDragInTheMenu", false, false, [](CamTouchTest& t) { static_cast<Gate&>(t).mouse_(); }},
                      GateCase{"PinchInTheMenu", false, false, [](CamTouchTest& t) { static_cast<Gate&>(t).pinch_(); }},
                      GateCase{"MoveWithALayout", true, true, [](CamTouchTest& t) { static_cast<Gate&>(t).drag_(); }},
                      GateCase{"MouseDragWithALayout", true, true, [](CamTouchTest& t) { static_cast<Gate&>(t).mouse_(); }},
                      GateCase{"PinchWithALayout", true, true, [](CamTouchTest& t) { static_cast<Gate&>(t).pinch_(); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct StillCase {
    const char* name;
    bool touch;  // the recognizer's path
    std::function<void(CamTouchTest&)> gesture;
};
void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class Still : public CamTouchTest, public ::testing::WithParamInterface<StillCase> {
public:
    void doubleTap() {
        touches({T(0, TouchPhase::Began, {150, 150})});
        touches({T(0, TouchPhase::Ended, {150, 150})});
        touches({T(1, TouchPhase::Began, {151, 150})});
        touches({T(1, TouchPhase::Ended, {151, 150})});
    }
    void parallel() {
        for (int i = 1; i <= 10; ++i)
            touches({T(0, TouchPhase::Moved, {400.0f + 10 * i, 620}, {10, 0}), T(1, TouchPhase::Moved, {800.0f + 10 * i, 620}, {10, 0})});
    }
    void mouseDoublePress() {
        for (int i = 0; i < 2; ++i) {
            frame(gt::kFrame, [](eng::InputState& in) {
                in.setMousePosition({150, 150});
                in.mouseButton(0, true);
            });
            frame(gt::kFrame, [](eng::InputState& in) { in.mouseButton(0, false); });
        }
    }
    void scroll() {
        for (int i = 0; i < 5; ++i) frame(gt::kFrame, [](eng::InputState& in) { in.addScroll(1); });
    }
    void shiftDrag() { mouseDrag({150, 150}, {20, 10}, 10, true); }
};

// In the game, with a firework: gestures the binding gives no camera meaning.
TEST_P(Still, GesturesWithoutCameraMeaning) {
    pick();
    binding().touchControl = GetParam().touch;
    Pose before = pivot();
    float zoom = rig()._currentZoomDistance;
    eng::LogCapture log;
    GetParam().gesture(*this);
    expectSamePose(pivot(), before, GetParam().name);
    EXPECT_EQ(rig()._currentZoomDistance, zoom);
    if (std::string(GetParam().name) == "ShiftDrag") {
        EXPECT_TRUE(log.contains("OnMouseRotate"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Binding, Still,
    ::testing::Values(StillCase{"DoubleTap", true, [](CamTouchTest& t) { static_cast<Still&>(t).doubleTap(); }},
                      StillCase{"ParallelTwoFingerMove", true, [](CamTouchTest& t) { static_cast<Still&>(t).parallel(); }},
                      StillCase{"MouseDoublePress", false, [](CamTouchTest& t) { static_cast<Still&>(t).mouseDoublePress(); }},
                      StillCase{"Scroll", false, [](CamTouchTest& t) { static_cast<Still&>(t).scroll(); }},
                      StillCase{"ShiftDrag", false, [](CamTouchTest& t) { static_cast<Still&>(t).shiftDrag(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Shift-drag logs before any test, so in the menu too.
TEST_F(CamTouchTest, ShiftDragLogsEvenInTheMenu) {
    binding().touchControl = false;
    eng::LogCapture log;
    mouseDrag({150, 150}, {5, 0}, 2, true);
    EXPECT_EQ(log.count("OnMouseRotate"), 3) << "press frame and two moves; none on release";
}

TEST_F(CamTouchTest, InstancesFollowTheBindingsLife) {
    CamTouchHandler* b = CamTouchHandler::Instance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TouchHandler::Instance(), b);
    w.destroyImmediate(&b->object());
    EXPECT_EQ(CamTouchHandler::Instance(), nullptr);
    EXPECT_EQ(TouchHandler::Instance(), nullptr) << "gone with the object, never dangling";
}

}  // namespace
