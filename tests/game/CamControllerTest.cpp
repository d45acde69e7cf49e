// The camera rig through the frame pipeline: start-up, reset, the mode switch with
// its saved poses, orbit, zoom, the per-frame follow with each mode's pitch limits,
// and the whole pick-tap-view path in the game's own scene, where the smoothed
// camera must never flip, roll or jump.
#include "camera/CamController.h"

#include <cmath>
#include <string>

#include "GameTestUtil.h"
#include "core/MainController.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "ui/UIController.h"

namespace {

// Gives a vector as text for the failure message of vecNear. std::to_string prints six decimals,
// so two vectors that differ by less than about 1e-6 can look equal in a message.
std::string text(const eng::Vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

::testing::AssertionResult vecNear(const eng::Vec3& a, const eng::Vec3& b, float eps) {
    // The tolerance applies to each axis separately, so two points can be up to about 1.73 * eps
    // apart and still pass. A NaN component makes its comparison false and ends in the failure
    // branch.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text(a) << " is not within " << eps << " of " << text(b);
}

// Signed pitch and roll: read-back angles lie in [0, 360).
float signedAngle(float a) { return a > 180 ? a - 360 : a; }

// Angle in degrees of the turn that leads from one rotation to the other. The absolute value is
// needed because q and -q stand for the same rotation, and fmin keeps a dot product rounded above
// 1 out of acos, which would return NaN. A dot product of 0.99905 gives 2 * acos = 5 degrees.
double rotationStep(const eng::Quat& a, const eng::Quat& b) {
    double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    return 2 * std::acos(std::fmin(1.0, d)) * 57.29577951308232;
}

// Many expected numbers below come from this template: a pick by id 2 puts the view centre 10 up
// and the pivot 15 away, and the first view entry lands at height 20 and ground distance 100.
// Change a value here and those expectations must change with it.
const char* kItem = R"({"name": "Item", "tag": "Pyro", "components": {
    "Pyrotechnics": {"_id": 2, "_height": 10, "_startDistance": 15, "_minDistance": 5, "_maxDistance": 30,
                     "ViewPos": [0, 20, 100], "ZoomMin": -20, "ZoomMax": 8},
    "BoxCollider": {"isTrigger": true, "center": [0, 1, 0], "size": [1, 2, 1]}}})";

// The rig's start pose looks 10 degrees down, inside the default object-mode limits,
// so the first frame leaves it where start-up put it.
std::string rigScene(const std::string& camera) {
    // The camera text goes in front of the rig's object in the same JSON array, so it must be
    // empty or end with a comma, as kCamera does.
    return R"({"objects": [)" + camera + R"(
      {"name": "CamRig", "components": {"CamController": {"_startPosition": [0, 30, 0], "_startAngle": [10, 0, 0]}}},
      {"name": "PyroSpawner", "components": {"PyroSpawner": {}}},
      {"name": "PyroController", "components": {"PyrotechnicsController": {
          "CamContr": "CamRig", "_spawnPoint": [0, 0, 0], "_pyroPrefList": ["template:item"]}}}
    ]})";
}
const std::string kCamera = R"({"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},)";

// Small world with one firework template. Each test starts after one frame, with start-up done,
// the mode at Object and follow smoothing off; tests that need smoothing turn it on themselves.
// The pivot is the pose the gestures change, and the camera takes it over in the next frame.
class RigTest : public gt::GameTest {
protected:
    void SetUp() override {
        // The template is loaded ahead of the scene because the scene's _pyroPrefList refers to it
        // as template:item.
        eng::loadTemplateText(w, kItem, "item");
        eng::loadSceneText(w, rigScene(kCamera), "rig.json");
        frame();
    }
    CamController& rig() { return *CamController::Instance(); }
    eng::Transform& pivot() { return rig().Pivot(); }
    eng::Transform& cam() { return CamController::Camera()->transform(); }
    PyrotechnicsController& pc() { return *PyrotechnicsController::Instance(); }
    /// Puts the pivot `d` units from `centre` at `elevation` degrees on the -z side, looking at it.
    void placePivot(eng::Vec3 centre, float d, float elevation) {
        // Also sets the rig's view centre, so that distances measured by the rig agree with `d`. A
        // centre of (0, 10, 0) with d = 20 and elevation 20 gives the pivot (0, 16.84, -18.79). A
        // negative elevation puts it below the centre, looking up.
        rig()._viewCentr = centre;
        float e = elevation * eng::kDeg2Rad;
        pivot().setPosition(centre + eng::Vec3{0, std::sin(e), -std::cos(e)} * d);
        // Aiming has to follow the move, since the direction to the centre depends on the new
        // position.
        pivot().lookAt(centre);
    }
};

TEST(CamControllerClampAngle, ClampsAPitchReadBackInAFullTurnAgainstLimitsAroundZero) {
    // Angles above 180 count as negative: 300 means -60, is raised to -45 and comes back as 315,
    // while 200 in [0, 75] means -160 and comes back as 360, the lower limit one turn on. An input
    // that is already negative keeps its sign, so -370 gives -10 and not 350.
    struct Case {
        float angle, min, max, want;
    } cases[] = {
        {350, -45, 15, 350}, {300, -45, 15, 315}, {20, -45, 15, 15},   {10, -45, 15, 10},
        {350, 0, 75, 360},   {100, 0, 75, 75},    {200, 0, 75, 360},   {30, 0, 75, 30},
        {370, -45, 15, 10},  {-370, -45, 15, -10}, {-400, -45, 15, -40},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CamController::ClampAngle(c.angle, c.min, c.max), c.want)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(RigTest, StartUpPutsTheCameraAtTheStartPoseAimsAheadAndAddsARaycaster) {
    EXPECT_TRUE(vecNear(cam().position(), (eng::Vec3{0, 30, 0}), 1e-4f));
    EXPECT_TRUE(vecNear(cam().eulerAngles(), (eng::Vec3{10, 0, 0}), 1e-3f));
    // With no firework the centre is a point 80 units along the camera's view. From (0, 30, 0)
    // looking 10 degrees down that is about (0, 16.1, 78.8).
    EXPECT_TRUE(vecNear(rig()._viewCentr, cam().position() + cam().forward() * 80, 1e-3f));
    EXPECT_EQ(rig().Mode(), CameraMode::Object);
    EXPECT_NE(cam().object().getComponent<eng::PhysicsRaycaster>(), nullptr)
        << "taps must reach the fireworks";
    EXPECT_FLOAT_EQ(rig().DistanceToTarget(), 80);
}

TEST_F(RigTest, ARaycasterElsewhereInTheSceneIsEnough) {
    // The fixture's own camera got a raycaster in SetUp, so this case needs a second world that
    // holds one before its first frame. The last check passes only if Camera::main() now gives the
    // second world's camera.
    eng::World other;
    eng::loadTemplateText(other, kItem, "item");
    eng::loadSceneText(other, rigScene(kCamera + R"({"name": "Picker", "components": {"PhysicsRaycaster": {}}},)"),
                       "rig.json");
    gt::frame(other);
    EXPECT_EQ(other.findObjectsOfType<eng::PhysicsRaycaster>().size(), 1u);
    EXPECT_EQ(eng::Camera::main()->object().getComponent<eng::PhysicsRaycaster>(), nullptr);
}

// Does not use RigTest, whose SetUp loads a camera. The world and the registration are therefore
// set up by hand here.
TEST(CamControllerStartUp, WithoutAMainCameraTheRigLogsAndSwitchesItselfOff) {
    gt::Registered registered;
    eng::World w;
    eng::LogCapture logs;
    eng::loadTemplateText(w, kItem, "item");
    eng::loadSceneText(w, rigScene(""), "rig.json");
    // Three frames and a count of exactly one show that the message is not repeated in later
    // frames.
    for (int i = 0; i < 3; ++i) gt::frame(w);
    EXPECT_EQ(logs.count("Main Camera is not found"), 1);
    ASSERT_NE(CamController::Instance(), nullptr);
    EXPECT_FALSE(CamController::Instance()->object().activeSelf());
    EXPECT_EQ(w.find("CamPivot"), nullptr) << "nothing else of start-up ran";
}

TEST_F(RigTest, ResetReturnsToObjectModeAboveTheStartByTheSelectedHeight) {
    // The mode and both distances are first moved off their start values, so that the checks below
    // can tell a value that was reset from one that was left alone.
    rig().SetMode(CameraMode::View);
    rig()._currentZoomDistance = 4;
    rig()._objModLastDistance = 33;
    pc().SelectPyroPref(2);  // Height 10, nothing spawned
    rig().ResetCamPos();
    EXPECT_EQ(rig().Mode(), CameraMode::Object);
    // The start height 30 plus the selected firework's height 10. Selecting is enough for this;
    // nothing has to be spawned.
    EXPECT_TRUE(vecNear(pivot().position(), (eng::Vec3{0, 40, 0}), 1e-4f));
    EXPECT_EQ(pivot().rotation(), eng::Quat::identity());
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, 0);
    EXPECT_FLOAT_EQ(rig()._viewModLastDistance, 0);
    EXPECT_EQ(rig()._viewModLastPos, eng::Vec3::zero());
    // A stored distance of 0 means that view mode has not been left since the reset, and the
    // getter then falls back to the default. Once a firework has been picked, its ViewPos takes
    // the place of that default.
    EXPECT_FLOAT_EQ(rig().ViewModLastDistance(), 300) << "the default while unknown";
    EXPECT_FLOAT_EQ(rig()._objModLastDistance, 33) << "a reset keeps the object-mode distance";
    EXPECT_TRUE(vecNear(rig()._viewCentr, cam().position() + cam().forward() * 80, 1e-3f))
        << "without a spawned firework the target lies ahead of the camera";
}

TEST_F(RigTest, SetZoomDistanceRaisesTheDistanceToTheMinimumButKeepsTheRawValue) {
    struct Case {
        float from, zoom, min, want;
    } cases[] = {{20, 3, 5, 5}, {20, 15, 5, 15}, {10, 25, 5, 25}};
    // In the first case the pivot stops at 5 while the stored zoom is 3, so distance and stored
    // value may differ after this call. The third case moves the pivot outwards, from 10 to 25.
    for (const Case& c : cases) {
        placePivot({0, 10, 0}, c.from, 20);
        eng::LogCapture logs;
        rig().SetZoomDistance(c.zoom, c.min);
        EXPECT_NEAR(eng::distance(pivot().position(), rig()._viewCentr), c.want, 1e-4f) << c.zoom;
        EXPECT_FLOAT_EQ(rig()._currentZoomDistance, c.zoom);
        EXPECT_TRUE(logs.contains("newDistance: " + eng::formatFloat(c.want)));
    }
}

TEST_F(RigTest, ZoomMovesThePivotByTheChangeOfTheClampedDistance) {
    struct Case {
        CameraMode mode;
        // `want` is the stored zoom after the call and `closer` the way the pivot moved towards
        // the centre, which equals zoom - want in each row. For 6 by 3 at speed 2 the result would
        // be 0, is raised to 5, and the pivot moves by 1 instead of 6. In view mode 10 becomes 13,
        // a factor of 1.3.
        float zoom, add, want, closer;
    } cases[] = {
        {CameraMode::Object, 15, 3, 9, 6},      // step = add * speed 2
        {CameraMode::Object, 6, 3, 5, 1},       // overshoot below the minimum
        {CameraMode::Object, 28, -3, 30, -2},   // away until the upper bound
        {CameraMode::Object, 30, -3, 30, 0},    // beyond it the pivot stays
        {CameraMode::View, 0, 10, -13, 13},     // the view factor, the firework's bounds unused
        {CameraMode::View, -25, 10, -30, 5},     // overshoot below the view minimum
    };
    for (const Case& c : cases) {
        // The mode is switched first because a switch moves the pivot and swaps the stored zoom,
        // which would undo the pose and zoom set next.
        rig().SetMode(c.mode);
        placePivot({0, 10, 0}, 20, 20);
        rig()._currentZoomDistance = c.zoom;
        eng::LogCapture logs;
        rig().Zoom(c.add, 5, 30, 2);
        EXPECT_FLOAT_EQ(rig()._currentZoomDistance, c.want) << c.zoom << " by " << c.add;
        EXPECT_NEAR(20 - eng::distance(pivot().position(), rig()._viewCentr), c.closer, 1e-4f) << c.zoom;
        EXPECT_TRUE(logs.contains("_currentZoomDistance: " + eng::formatFloat(c.want)));
    }
}

TEST_F(RigTest, ZoomWithThePivotOnTheCentreOnlyChangesTheDistance) {
    // With pivot and centre at the same point there is no direction to move along. The stored zoom
    // still drops by 3 * 2, from 15 to 9, and the position must stay exactly as it was.
    rig()._viewCentr = {0, 10, 0};
    pivot().setPosition({0, 10, 0});
    rig()._currentZoomDistance = 15;
    rig().Zoom(3, 5, 30, 2);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, 9);
    EXPECT_EQ(pivot().position(), (eng::Vec3{0, 10, 0}));
}

TEST_F(RigTest, SetModeToTheCurrentModeChangesNothingAndStaysSilent) {
    int raised = 0;
    int token = CamController::OnUpdateCameraMode.subscribe([&] { ++raised; });
    placePivot({0, 10, 0}, 20, 20);
    eng::Vec3 pos = pivot().position();
    float zoom = rig()._currentZoomDistance = 7;
    eng::LogCapture logs;
    rig().SetMode(CameraMode::Object);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(pivot().position(), pos);
    EXPECT_EQ(rig()._currentZoomDistance, zoom);
    // Still zero, so the call did not even save the object-mode pose.
    EXPECT_EQ(rig()._objectModeLastPos, eng::Vec3::zero());
    EXPECT_TRUE(logs.entries().empty());
    rig().SetMode(CameraMode::View);
    rig().SetMode(CameraMode::View);
    rig().SetMode(CameraMode::Object);
    EXPECT_EQ(raised, 2) << "once per effective change";
    // The event is a static member and the callback writes to a local variable. If it stayed
    // subscribed, a mode switch in a later test would write to a variable that no longer exists.
    CamController::OnUpdateCameraMode.unsubscribe(token);
}

TEST_F(RigTest, APickSetsTheStartDistanceElevationAndTheFireworksViewValues) {
    eng::LogCapture logs;
    pc().SelectAndSpawnPref(2);
    eng::Vec3 centre{0, 10, 0};
    EXPECT_TRUE(vecNear(rig()._viewCentr, centre, 1e-5f));
    // The centre is the spawn point raised by _height. At 15 units and 10 degrees the offset is
    // about (0, 2.60, -14.77).
    eng::Vec3 off = pivot().position() - centre;
    EXPECT_NEAR(off.length(), 15, 1e-3f) << "StartDistance";
    // The start position stands straight above the spawn point, so the pivot comes
    // down on the -z side to the start angle's elevation.
    EXPECT_NEAR(std::asin(off.y / off.length()) * eng::kRad2Deg, 10, 1e-2f);
    EXPECT_NEAR(off.x, 0, 1e-4f);
    EXPECT_LT(off.z, 0);
    EXPECT_TRUE(logs.contains("newDistance: 15"));
    EXPECT_EQ(rig()._viewModeStartPosBehindTarget, (eng::Vec3{0, 20, 100}));
    EXPECT_EQ(rig()._viewModeZoomDistanceMin, -20);
    EXPECT_EQ(rig()._viewModeZoomDistanceMax, 8);

    frame();
    EXPECT_TRUE(vecNear(cam().position(), pivot().position(), 1e-4f)) << "no smoothing: the camera is at the pivot";
    EXPECT_NEAR(signedAngle(cam().eulerAngles().x), 10, 1e-2f);
    EXPECT_NEAR(rig().DistanceToTarget(), 15, 1e-3f);
}

TEST_F(RigTest, TheFirstViewEntryAfterAResetUsesTheDefaultDistanceAndHeightAndKeepsTheHeading) {
    pc().SelectAndSpawnPref(2);
    rig().Rotate({35, 0});
    frame();
    float heading = pivot().eulerAngles().y;
    rig().SetMode(CameraMode::View);
    eng::Vec3 p = pivot().position();
    // The firework stands on the y axis, so the ground distance from the origin is also the
    // distance from the centre. The 100 and the 20 below are the z and y of its ViewPos.
    EXPECT_NEAR(std::hypot(p.x, p.z), 100, 1e-3f);
    EXPECT_FLOAT_EQ(p.y, 20);
    EXPECT_NEAR(pivot().eulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(pivot().eulerAngles().z, 0, 1e-3f);
    EXPECT_NEAR(pivot().eulerAngles().y, heading, 1e-3f);
    // The pivot is on the side the object-mode camera stood on.
    eng::Vec3 last = rig()._objectModeLastPos;
    EXPECT_GT(p.x * last.x + p.z * last.z, 0);
}

TEST_F(RigTest, ViewEntryPositionIsTheScaledDirectionFromTheCentreMeasuredFromTheOrigin) {
    rig()._viewCentr = {10, 4, 0};
    pivot().setPosition({10, 7, 50});
    pivot().lookAt(rig()._viewCentr);
    // A known last distance wins over the default, so the pivot goes to 100 instead of 300.
    rig()._viewModLastDistance = 100;
    eng::LogCapture logs;
    rig().SetMode(CameraMode::View);
    // Centre and last position are dropped to the ground and their difference points along +z.
    // That direction times 100 is counted from the origin, so x becomes 0 although the centre lies
    // at x = 10. The height 30 is the default, since no firework was picked.
    EXPECT_TRUE(vecNear(pivot().position(), (eng::Vec3{0, 30, 100}), 1e-3f));
    EXPECT_EQ(logs.count("correctedCentr: (10.00, 0.00, 0.00); correctedLastPos: (10.00, 0.00, 51.00); "
                         "pos: (0.00, 0.00, 100.00)"),
              1)
        << (logs.entries().empty() ? "" : logs.entries()[0].text);
}

// Seen from above, the pivot and the centre coincide and there is no ground direction to scale.
// The entry must then give x = z = 0 with the proper height, and no NaN from normalising a zero
// vector.
TEST_F(RigTest, AnEntryStraightAboveTheCentreLandsOnTheVerticalAxis) {
    rig()._viewCentr = {0, 0, 0};
    pivot().setPosition({0, 12, 0});
    pivot().setEulerAngles({90, 0, 0});
    rig().SetMode(CameraMode::View);
    EXPECT_TRUE(vecNear(pivot().position(), (eng::Vec3{0, 30, 0}), 1e-4f));
    rig()._viewModeStartPosBehindTarget.z = 0;  // no distance known either way
    rig().SetMode(CameraMode::Object);
    EXPECT_TRUE(vecNear(pivot().position(), (eng::Vec3{0, 12, 0}), 1e-4f));
}

TEST_F(RigTest, ViewAndStraightBackRestoresTheObjectAnglesAndZoom) {
    pc().SelectAndSpawnPref(2);
    rig().Rotate({50, 0});
    frame();
    rig().Zoom(2, 5, 30, 1);
    frame();
    eng::Vec3 angles = pivot().eulerAngles();
    float zoom = rig()._currentZoomDistance;
    float dist = std::hypot(pivot().position().x, pivot().position().z);
    float height = pivot().position().y;

    rig().SetMode(CameraMode::View);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, 0) << "view zoom after a reset";
    eng::Vec3 fixed = rig()._objModeFixedAngle;
    EXPECT_FALSE(eng::approxEqual(fixed, eng::Vec3::zero())) << "captured on the first entry";
    // View mode is left with another heading, tilt and zoom than it was entered with, so the
    // checks after the switch back prove that object values are restored and not just left
    // unchanged.
    rig().Rotate({-20, 5});
    // The zero bounds and speed do not matter here: in view mode the step depends on the first
    // argument and on the rig's own view limits.
    rig().Zoom(1, 0, 0, 0);
    frame();
    eng::Vec3 viewPos = pivot().position();
    float viewZoom = rig()._currentZoomDistance;

    rig().SetMode(CameraMode::Object);
    EXPECT_TRUE(vecNear(pivot().eulerAngles(), angles, 1e-3f));
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, zoom);
    eng::Vec3 p = pivot().position();
    EXPECT_FLOAT_EQ(p.y, height);
    EXPECT_NEAR(std::hypot(p.x, p.z), dist, 1e-3f) << "the stored object-mode distance";
    EXPECT_NEAR(std::atan2(p.x, p.z), std::atan2(viewPos.x, viewPos.z), 1e-4f) << "on the side view mode was left";

    rig().SetMode(CameraMode::View);
    EXPECT_FLOAT_EQ(rig()._currentZoomDistance, viewZoom);
    pc().SelectAndSpawnPref(2);
    rig().SetMode(CameraMode::View);
    // Compared exactly, because a second capture after the new pick could give nearly the same
    // angles and slip through a tolerance.
    EXPECT_EQ(rig()._objModeFixedAngle, fixed) << "never captured again";
}

TEST_F(RigTest, RotateOrbitsTheCentreInObjectModeAndTiltsInPlaceInViewMode) {
    pc().SelectAndSpawnPref(2);
    frame();
    eng::Vec3 centre = rig()._viewCentr;
    eng::Vec3 before = pivot().position() - centre;
    // The offset of about (0, 2.60, -14.77) becomes (-14.77, 2.60, 0), so height and distance are
    // kept.
    rig().Rotate({90, 0});
    eng::Vec3 after = pivot().position() - centre;
    EXPECT_TRUE(vecNear(after, (eng::Vec3{before.z, before.y, -before.x}), 1e-3f)) << "a quarter turn about y";
    frame();
    float e0 = std::asin((pivot().position() - centre).y / 15) * eng::kRad2Deg;
    rig().Rotate({0, 4});
    float e1 = std::asin((pivot().position() - centre).y / 15) * eng::kRad2Deg;
    EXPECT_NEAR(e1, e0 - 4, 1e-2f) << "a positive tilt lowers the camera";
    EXPECT_NEAR(eng::distance(pivot().position(), centre), 15, 1e-3f);

    rig().SetMode(CameraMode::View);
    // Lets the camera reach the pivot first. Tilting in view mode turns about the camera, so a
    // camera still on its way would shift the pivot.
    frame();
    eng::Vec3 at = pivot().position();
    // The sign is the reverse of the pitch: a tilt of -20 takes the level view to a pitch of 20,
    // which looks down.
    rig().Rotate({0, -20});
    EXPECT_TRUE(vecNear(pivot().position(), at, 1e-3f)) << "the spectator tilts the head in place";
    EXPECT_NEAR(pivot().eulerAngles().x, 20, 1e-2f);
}

TEST_F(RigTest, RotateWithoutAFireworkTurnsAboutThePointAheadOfTheCamera) {
    cam().setPosition({5, 3, 0});
    cam().setEulerAngles({0, 90, 0});
    // Even a zero rotation recomputes the centre from the camera, here 80 units along +x from x =
    // 5.
    rig().Rotate({0, 0});
    EXPECT_TRUE(vecNear(rig()._viewCentr, (eng::Vec3{85, 3, 0}), 1e-3f));
}

TEST_F(RigTest, EachFrameHoldsTheModesPitchLimits) {
    struct Case {
        CameraMode mode;
        float pitch, want;
    } cases[] = {
        {CameraMode::Object, 300, 315}, {CameraMode::Object, 30, 15}, {CameraMode::Object, 10, 10},
        {CameraMode::View, 350, 0},     {CameraMode::View, 80, 75},   {CameraMode::View, 30, 30},
    };
    for (const Case& c : cases) {
        rig().SetMode(c.mode);
        eng::Vec3 centre{0, 10, 0};
        if (c.mode == CameraMode::Object) {
            // placePivot takes a signed elevation, so a pitch of 300 is passed as -60: the pivot
            // stands below the centre and looks up by 60 degrees, beyond the limit of 45.
            placePivot(centre, 20, c.pitch > 180 ? c.pitch - 360 : c.pitch);
        } else {
            rig()._viewCentr = centre;
            // Height 30 is the default view height and the centre lies straight ahead along +z, so
            // the height and heading corrections have nothing to do and the frame changes just the
            // pitch.
            pivot().setPosition({0, 30, -40});
            pivot().setEulerAngles({c.pitch, 0, 0});
        }
        eng::Vec3 at = pivot().position();
        frame();
        // deltaAngle compares modulo a full turn, so a pitch read back as 360 or 359.999 matches
        // 0.
        EXPECT_NEAR(eng::deltaAngle(pivot().eulerAngles().x, c.want), 0, 1e-2f) << int(c.mode) << " at " << c.pitch;
        if (c.mode == CameraMode::Object) {
            EXPECT_NEAR(eng::distance(pivot().position(), centre), 20, 1e-3f) << "turned about the centre";
        } else {
            EXPECT_TRUE(vecNear(pivot().position(), at, 1e-3f));  // about the camera, which stands on the pivot
        }
        frame();
        EXPECT_NEAR(eng::deltaAngle(cam().eulerAngles().x, c.want), 0, 1e-2f) << "the camera follows next frame";
    }
}

TEST_F(RigTest, ViewModeFacesTheCentreLevelWithoutRollAtTheFixedHeight) {
    pc().SelectAndSpawnPref(2);
    rig().SetMode(CameraMode::View);
    rig().smoothTransform = true;
    pivot().setEulerAngles({25, 200, 30});  // off-heading, tilted and rolled
    pivot().setPosition({40, 55, -60});
    for (int i = 0; i < 40; ++i) {
        frame();
        eng::Vec3 e = cam().eulerAngles();
        // The heading is taken from where the camera is now, not from the pivot. The camera is
        // still gliding, so the expected angle changes from frame to frame.
        float toCentre = eng::Quat::lookRotation(rig()._viewCentr - cam().position()).eulerAngles().y;
        ASSERT_NEAR(e.z, 0, 1e-3f) << "frame " << i;
        ASSERT_NEAR(eng::deltaAngle(e.y, toCentre), 0, 1e-2f) << "frame " << i;
        ASSERT_FLOAT_EQ(pivot().position().y, 20) << "frame " << i;
    }
}

TEST_F(RigTest, SmoothFollowCoversAFixedShareOfTheRemainingAngleAndLength) {
    rig().smoothTransform = true;
    // An elevation of 12 lies inside the object limits, so the per-frame clamp leaves the pivot
    // alone. With the centre at the origin, positions can be used directly as offsets.
    placePivot({0, 0, 0}, 15, 12);
    eng::Vec3 a{12, 2, 3};
    cam().setPosition(a);
    eng::Vec3 b = pivot().position();
    // About 101.6 degrees here, so one frame turns the camera by about 5.1 degrees, and its
    // distance grows from 12.53 to about 12.65, a twentieth of the way to 15.
    float angle = eng::angleBetween(a, b);
    frame();
    eng::Vec3 c = cam().position();
    EXPECT_NEAR(eng::angleBetween(a, c), angle * 0.05f, 1e-2f);
    EXPECT_NEAR(c.length(), a.length() + (b.length() - a.length()) * 0.05f, 1e-4f);
    // Together with the first angle check this puts the camera on the arc itself: the two parts
    // add up to the whole angle, which a point off to the side could not do.
    EXPECT_NEAR(eng::angleBetween(c, b), angle * 0.95f, 1e-2f) << "along the arc towards the pivot";
}

TEST_F(RigTest, GetMovePosIsTheCamerasGroundPlaneMove) {
    struct Case {
        eng::Vec3 euler;
        eng::Vec2 move;
        eng::Vec3 want;
    } cases[] = {
        {{90, 0, 0}, {0, 1}, {0, 0, 0}},          // straight down: no ground move forward
        {{0, 0, 0}, {0, 1}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0}, {0, 0, -1}},         // facing +x, right is -z
        {{60, 0, 0}, {0, 2}, {0, 0, 1}},          // tilted: the forward part shrinks
        {{0, 180, 0}, {2, 3}, {-2, 0, -3}},
    };
    for (const Case& c : cases) {
        cam().setEulerAngles(c.euler);
        EXPECT_TRUE(vecNear(CamController::GetMovePos(c.move), c.want, 1e-5f));
    }
}

// ---------------------------------------------------------------- the game's scene

class GameSceneRigTest : public gt::GameTest {
protected:
    void SetUp() override {
        eng::loadSceneFile(w, gt::kAssets + "/stage.json");
        frame();
    }
    // The state is static and pick() switches it to InGame, so without this the next test would
    // start in the middle of a game.
    void TearDown() override { MainController::state = GameState::InMenu; }
    /// What the harness pick does: the catalogue pick, then the game screen.
    Pyrotechnics* pick(int id) {
        PyrotechnicsController::Instance()->SelectAndSpawnPref(id);
        UIController::Instance()->ToGame();
        return PyrotechnicsController::Instance()->SpawnedPyro();
    }
    CamController& rig() { return *CamController::Instance(); }
    eng::Transform& cam() { return CamController::Camera()->transform(); }
};

TEST_F(GameSceneRigTest, PickThenTapGoesFromOrbitToTheSpectatorsViewHalfASecondLater) {
    ASSERT_EQ(&CamController::Camera()->object(), w.find("Main Camera"));
    Pyrotechnics* p = pick(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MainController::state, GameState::InGame);
    EXPECT_EQ(rig().Mode(), CameraMode::Object);
    eng::Vec3 centre = p->transform().position();
    EXPECT_TRUE(vecNear(rig()._viewCentr, centre, 1e-5f));
    eng::Vec3 off = rig().Pivot().position() - centre;
    EXPECT_NEAR(off.length(), p->StartDistance(), 1e-3f);
    float elevation = std::asin(off.y / off.length()) * eng::kRad2Deg;
    // Strictly inside the limits, so the clamp does not shift the picked pose while the camera
    // settles.
    EXPECT_GT(elevation, rig().ObjectModeAngleMin_X());
    EXPECT_LT(elevation, rig().ObjectModeAngleMax_X());

    // The follow leaves 95 percent of the gap each frame. After 150 frames that is about 0.0005 of
    // it, so even a gap of 100 units shrinks to about 0.05.
    frames(150);
    EXPECT_TRUE(vecNear(cam().position(), rig().Pivot().position(), 0.05f)) << "the smoothed camera has arrived";
    EXPECT_NEAR(signedAngle(cam().eulerAngles().x), elevation, 0.1f) << "looking down at the firework";

    tap(p->object());
    EXPECT_TRUE(p->activ || w.find("Rocket")->getComponent<Pyrotechnics>()->activ) << "a firework at the origin was lit";
    // The two counts enclose the delay: still Object after 26 frames, View by frame 30, which is
    // half a second at 60 frames per second.
    frames(26);
    EXPECT_EQ(rig().Mode(), CameraMode::Object) << "not before half a second";
    frames(4);
    ASSERT_EQ(rig().Mode(), CameraMode::View);

    frames(240);
    eng::Vec3 pv = rig().Pivot().position();
    EXPECT_FLOAT_EQ(pv.y, p->ViewPos.y) << "the fixed spectator height";
    EXPECT_NEAR(std::hypot(pv.x, pv.z), p->ViewPos.z, 1e-2f);
    EXPECT_TRUE(vecNear(cam().position(), pv, 0.05f));
    eng::Vec3 e = cam().eulerAngles();
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_NEAR(eng::deltaAngle(e.y, eng::Quat::lookRotation(centre - cam().position()).eulerAngles().y), 0, 1e-2f)
        << "facing the firework";
    EXPECT_NEAR(signedAngle(e.x), 0, 0.1f) << "level, as view mode was entered";
}

// The smoothed follow over a session of gestures: orbiting and zooming around the
// firework, the switch to view mode, turning, tilting and zooming as a spectator, and
// the way back to object mode.
TEST_F(GameSceneRigTest, SmoothedMotionNeverFlipsRollsOrJumps) {
    Pyrotechnics* p = pick(1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(rig().smoothTransform);
    double travelled = 0;
    int n = 0;
    // Runs one frame and checks the step it made. The gap to the pivot has to be read before the
    // frame, as it decides how far the camera may go. A failed ASSERT leaves just this lambda, so
    // the session goes on and later frames may report failures too.
    auto watch = [&](const char* phase) {
        eng::Vec3 at = cam().position();
        eng::Quat rot = cam().rotation();
        float gap = eng::distance(at, rig().Pivot().position());
        frame();
        ++n;
        double moved = eng::distance(at, cam().position());
        travelled += moved;
        // The arc the follow takes is at most half again the straight gap.
        ASSERT_LE(moved, 0.05 * 1.6 * gap + 1e-3) << phase << ", frame " << n;
        ASSERT_LE(rotationStep(rot, cam().rotation()), 5.0) << phase << ", frame " << n;
        // Allows a tilt of up to about 78 degrees. A view-mode pitch of 75 gives 0.26 and still
        // passes.
        ASSERT_GT(cam().up().y, 0.2f) << phase << ", frame " << n << ": upside down or on its side";
        ASSERT_NEAR(signedAngle(cam().eulerAngles().z), 0, 1e-2f) << phase << ", frame " << n;
    };
    for (int i = 0; i < 60; ++i) watch("settling");
    for (int i = 0; i < 180; ++i) {
        // The heading adds up to 450 degrees, more than a full turn. The sine asks for about 60
        // degrees of tilt one way and then back again.
        rig().Rotate({2.5f, 3.0f * std::sin(i * 0.1f)});
        if (i % 3 == 0) rig().Zoom(i < 90 ? 0.6f : -0.8f, p->MinDistance(), p->MaxDistance(), p->ZoomSpeed());
        watch("orbit");
    }
    // No frame runs between these calls, so the per-frame pitch limits cannot step in and 160
    // degrees of upward tilt are requested at once.
    for (int i = 0; i < 40; ++i) rig().Rotate({0, -4});  // a hard flick within one frame
    for (int i = 0; i < 60; ++i) watch("after a hard drag");
    rig().SetMode(CameraMode::View);
    for (int i = 0; i < 120; ++i) watch("into view mode");
    for (int i = 0; i < 240; ++i) {
        // One full turn of 360 degrees over the phase, with the tilt swinging through about 80
        // requested degrees.
        rig().Rotate({-1.5f, 2.0f * std::sin(i * 0.05f)});
        if (i % 4 == 0) rig().Zoom(i < 120 ? 1 : -1, 1, 1, 1);
        watch("spectator");
    }
    rig().SetMode(CameraMode::Object);
    for (int i = 0; i < 120; ++i) watch("back to object mode");
    // A camera that stood still would pass the step limits in watch, so the total distance has to
    // be checked as well.
    EXPECT_GT(travelled, 200) << "the camera really moved";
}

}  // namespace
