// Transforms on real scene objects: the engine's rotation conventions applied through
// the transform operations, world pose through rotated and scaled parents,
// re-parenting, moving in own or world axes, and finding objects in the hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

::testing::AssertionResult vecNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    // All three components must lie within an absolute tolerance. A NaN fails too, because a
    // comparison with NaN is false and control falls through to the failure below.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

/// Euler angles as read back: in [0, 360) and each within `tol` degrees of the wanted value.
::testing::AssertionResult eulerNear(const Vec3& a, const Vec3& b, float tol = 1e-2f) {
    // The range is tested as a negated conjunction so that NaN also counts as out of range.
    // Checking the range apart from the difference means that 350 passes where 350 is wanted,
    // while -10 fails although it is the same direction. Only the value read back is held to the
    // range, not the wanted one.
    for (int i = 0; i < 3; ++i)
        if (!(a[i] >= 0 && a[i] < 360) || std::fabs(deltaAngle(a[i], b[i])) > tol)
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- conventions

struct TurnCase {
    // Doubles as the name of the generated test, so it must be unique in the table and contain
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    Vec3 startPos, startEuler;
    // Runs once, after the start pose is set, on an object without a parent, so local and world
    // values are the same there.
    std::function<void(Transform&)> act;
    // The pose wanted after the action. For "around_y", the object at (2, 0, 0) is (1, 0, 0) away
    // from the pivot (1, 0, 0). A turn of 90 degrees about up carries that offset to (0, 0, -1),
    // so the object ends at (1, 0, -1) and has itself turned to 90.
    Vec3 pos, euler;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TurnCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

class TransformTurns : public ::testing::TestWithParam<TurnCase> {};

// Position and rotation are both checked after each action, so a turn that shifts the object, or a
// move that turns it, fails as well.
TEST_P(TransformTurns, FollowTheEngineConventions) {
    const TurnCase& c = GetParam();
    World w;
    SceneObject* o = w.createObject("o");
    o->transform().setPosition(c.startPos);
    o->transform().setEulerAngles(c.startEuler);
    c.act(o->transform());
    EXPECT_TRUE(vecNear(o->transform().position(), c.pos));
    EXPECT_TRUE(eulerNear(o->transform().eulerAngles(), c.euler));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, TransformTurns,
    ::testing::Values(
        // Own axes: rotation <- rotation * Euler(e); world axes: Euler(e) * rotation.
        TurnCase{"rotate_self", {}, {0, 90, 0}, [](Transform& t) { t.rotate({30, 0, 0}); }, {}, {30, 90, 0}},
        TurnCase{"rotate_world", {}, {0, 90, 0}, [](Transform& t) { t.rotate({30, 0, 0}, Space::World); },
                 {}, {0, 90, 30}},
        // position <- p + R(a, θ)(position − p), rotation <- R(a, θ) · rotation.
        TurnCase{"around_y", {2, 0, 0}, {}, [](Transform& t) { t.rotateAround({1, 0, 0}, Vec3::up(), 90); },
                 {1, 0, -1}, {0, 90, 0}},
        TurnCase{"around_x", {0, 1, 1}, {0, 0, 10},
                 [](Transform& t) { t.rotateAround({0, 1, 0}, Vec3::right(), 45); },
                 {0, 1 - std::sqrt(0.5f), std::sqrt(0.5f)}, {45, 0, 10}},
        TurnCase{"look_along_x", {}, {10, 20, 30}, [](Transform& t) { t.lookAt({1, 0, 0}); }, {}, {0, 90, 0}},
        TurnCase{"look_down_forward", {}, {}, [](Transform& t) { t.lookAt({0, -1, 1}); }, {}, {45, 0, 0}},
        // The direction is taken from the object's own position.
        TurnCase{"look_from_position", {1, 1, 1}, {}, [](Transform& t) { t.lookAt({1, 0, 2}); },
                 {1, 1, 1}, {45, 0, 0}},
        TurnCase{"euler_read_back", {}, {}, [](Transform& t) { t.setLocalEulerAngles({-10, 370, 0}); },
                 {}, {350, 10, 0}},
        TurnCase{"translate_self", {1, 0, 0}, {0, 90, 0}, [](Transform& t) { t.translate({0, 0, 1}); },
                 {2, 0, 0}, {0, 90, 0}},
        TurnCase{"translate_world", {1, 0, 0}, {0, 90, 0},
                 [](Transform& t) { t.translate({0, 0, 1}, Space::World); }, {1, 0, 1}, {0, 90, 0}}),
    [](const ::testing::TestParamInfo<TurnCase>& i) { return std::string(i.param.name); });
// clang-format on

// ---------------------------------------------------------------- hierarchy pose

struct Rig {
    // Must be declared before the two objects, since their initialisers run in declaration order
    // and create them in this world.
    World w;
    SceneObject* parent = w.createObject("parent");
    SceneObject* child = w.createObject("child", parent);
    Rig() {
        // The parent is a root, so these local values are its world pose as well. The expected
        // numbers in the tests below are worked out from them.
        parent->transform().setLocalPosition({1, 2, 3});
        parent->transform().setLocalEulerAngles({0, 90, 0});
        parent->transform().setLocalScale({2, 2, 2});
    }
};

// The steps build on each other: each block starts from the pose that the one before it left, so a
// changed or reordered call shifts the expectations further down.
TEST(TransformHierarchy, WorldPoseComposesThroughARotatedScaledParent) {
    Rig r;
    Transform& c = r.child->transform();
    c.setLocalPosition({0, 0, 1});
    c.setLocalEulerAngles({0, 0, 30});
    c.setLocalScale({1, 3, 1});
    // Scaled by 2, turned so that local forward is world right, then moved.
    EXPECT_TRUE(vecNear(c.position(), {3, 2, 3}));
    EXPECT_TRUE(eulerNear(c.eulerAngles(), {0, 90, 30}));
    // Multiplied per component: 2 x 1, 2 x 3, 2 x 1.
    EXPECT_TRUE(vecNear(c.lossyScale(), {2, 6, 2}));
    EXPECT_TRUE(vecNear(c.forward(), {1, 0, 0}));
    // The child's roll of 30 leaves its forward axis alone, so one unit forward becomes two under
    // the parent's scale and points along world x.
    EXPECT_TRUE(vecNear(c.transformPoint({0, 0, 1}), {3 + 2, 2, 3}));
    // The uneven scale and the roll make this a real round trip: the inverse has to undo move,
    // turn and scale in the opposite order.
    EXPECT_TRUE(vecNear(c.inverseTransformPoint(c.transformPoint({0.5f, -1, 2})), {0.5f, -1, 2}));

    // Setting the world pose solves for the local one.
    c.setPosition({1, 2, 5});
    // From the parent at (1, 2, 3) the target is (0, 0, 2) away. Undoing the turn of 90 gives (-2,
    // 0, 0), and undoing the scale of 2 gives (-1, 0, 0).
    EXPECT_TRUE(vecNear(c.localPosition(), {-1, 0, 0}));
    c.setEulerAngles({0, 0, 0});
    // The local turn must cancel the parent's 90, which is -90 and reads back as 270.
    EXPECT_TRUE(eulerNear(c.localEulerAngles(), {0, 270, 0}));

    // Rotating in own axes under a turned parent still appends in world terms.
    c.rotate({30, 0, 0});
    EXPECT_TRUE(eulerNear(c.eulerAngles(), {30, 0, 0}));
    // Moving in world axes goes world units, whatever the parent's scale.
    c.translate({0, 0, 1}, Space::World);
    EXPECT_TRUE(vecNear(c.position(), {1, 2, 6}));
    c.translate({0, 0, 1});
    // Own axes change the direction but not the length: the step is one world unit along the
    // pitched forward, about (0, -0.5, 0.87), and is not doubled by the parent.
    EXPECT_TRUE(vecNear(c.position(), Vec3{1, 2, 6} + Quat::euler(30, 0, 0) * Vec3::forward()));
}

TEST(TransformHierarchy, SetParentKeepsWorldPoseOrLocalValues) {
    for (bool stays : {true, false}) {
        SCOPED_TRACE(stays ? "world pose stays" : "local values stay");
        Rig r;
        SceneObject* o = r.w.createObject("o");
        o->transform().setLocalPosition({5, 0, 0});
        o->transform().setLocalEulerAngles({0, 0, 0});
        // The flag picks what survives the move: with true the local values are solved anew, with
        // false they are kept and the world pose changes.
        o->transform().setParent(&r.parent->transform(), stays);
        Transform& t = o->transform();
        ASSERT_EQ(t.parent(), &r.parent->transform());
        EXPECT_EQ(o->path(), "parent/o");
        if (stays) {
            EXPECT_TRUE(vecNear(t.position(), {5, 0, 0}));
            EXPECT_TRUE(eulerNear(t.eulerAngles(), {0, 0, 0}));
            EXPECT_TRUE(vecNear(t.lossyScale(), {1, 1, 1}));
            // The offset from the parent is (4, -2, -3). Turned back by 90 it is (3, -2, 4), and
            // halved for the scale of 2 it is (1.5, -1, 2).
            EXPECT_TRUE(vecNear(t.localPosition(), {1.5f, -1, 2}));
            EXPECT_TRUE(eulerNear(t.localEulerAngles(), {0, 270, 0}));
            EXPECT_TRUE(vecNear(t.localScale(), {0.5f, 0.5f, 0.5f}));
        } else {
            EXPECT_TRUE(vecNear(t.localPosition(), {5, 0, 0}));
            // Local (5, 0, 0) doubles to (10, 0, 0), turns to (0, 0, -10) and is moved by (1, 2,
            // 3).
            EXPECT_TRUE(vecNear(t.position(), {1, 2, -7}));
            EXPECT_TRUE(eulerNear(t.eulerAngles(), {0, 90, 0}));
            EXPECT_TRUE(vecNear(t.lossyScale(), {2, 2, 2}));
        }
        // Back to the root: the world pose as it is now.
        Vec3 before = t.position();
        // Leaves out the flag, so this also pins its default, which keeps the world pose in both
        // passes of the loop.
        t.setParent(nullptr);
        EXPECT_EQ(t.parent(), nullptr);
        EXPECT_TRUE(vecNear(t.position(), before));
        EXPECT_TRUE(vecNear(t.localPosition(), before));
        // The rig's own child is still there; only the object that left is gone from the count. It
        // joins the end of the root list.
        EXPECT_EQ(r.parent->transform().childCount(), 1);
        EXPECT_EQ(r.w.roots().back(), o);
    }
}

TEST(TransformHierarchy, ChildrenByIndexNameAndPath) {
    World w;
    SceneObject* root = w.createObject("Rocket");
    SceneObject* fit = w.createObject("FIT", root);
    SceneObject* body = w.createObject("Body", root);
    SceneObject* flame = w.createObject("Flame", fit);
    Transform& t = root->transform();

    EXPECT_EQ(t.getChild(0), &fit->transform());
    EXPECT_EQ(t.getChild(1), &body->transform());
    // An index past the end or below zero gives null, so callers can probe without asking for the
    // count first.
    EXPECT_EQ(t.getChild(2), nullptr);
    EXPECT_EQ(t.getChild(-1), nullptr);
    EXPECT_EQ(t.find("FIT/Flame"), &flame->transform());
    EXPECT_EQ(t.find("Body"), &body->transform());
    EXPECT_EQ(t.find("Flame"), nullptr) << "a name finds direct children only";
    EXPECT_EQ(t.find("FIT/Nope"), nullptr);
    EXPECT_EQ(flame->path(), "Rocket/FIT/Flame");
    EXPECT_EQ(&flame->transform().root()->object(), root);

    EXPECT_EQ(body->transform().siblingIndex(), 1);
    // Moving Body to the front pushes FIT from 0 to 1; indices stay contiguous.
    body->transform().setSiblingIndex(0);
    EXPECT_EQ(body->transform().siblingIndex(), 0);
    EXPECT_EQ(fit->transform().siblingIndex(), 1);
    EXPECT_EQ(t.getChild(0), &body->transform());

    // The world searches from the roots, by name or by path.
    EXPECT_EQ(w.find("Flame"), flame);
    EXPECT_EQ(w.find("Rocket/FIT/Flame"), flame);
    EXPECT_EQ(w.find("FIT/Flame"), nullptr) << "a path starts at a root";
}

}  // namespace
