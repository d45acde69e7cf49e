// The engine's math conventions (ARCHITECTURE.md, "Conventions of the engine layer"),
// each as a table of cases: rotations, Euler angles in and out, look-at, rotating about
// a point, interpolation, scalar helpers, random draws, gradients and matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <set>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/math/Random.h"
#include "engine/math/Vec.h"

namespace eng {
// Pins down the signs, ranges and edge cases of the vector, quaternion, colour, random, gradient
// and matrix code with values worked out by hand. Most groups pair a case struct and its printer
// with a parameterised test and a table, so a new case is usually one more row. Rotations are
// compared by what they do to vectors, since two quaternions of opposite sign are the same turn.
// These printers sit in the namespace of the types they print, where GoogleTest finds them by
// argument-dependent lookup.
void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
void PrintTo(const Quat& q, std::ostream* os) { *os << "quat(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")"; }
void PrintTo(const Color& c, std::ostream* os) { *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
}  // namespace eng

namespace {

using namespace eng;

::testing::AssertionResult vecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    // Written as "all within tolerance", so a NaN component fails the check instead of slipping
    // through.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ") beyond " << tol;
}

/// Euler angles equal modulo 360, each within `tol` degrees.
::testing::AssertionResult anglesNear(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    // deltaAngle gives the signed shortest difference, so -10 and 350 count as equal. The range of
    // the angles is therefore not checked here; inRange360 does that.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(deltaAngle(a[i], b[i])) > tol)
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                                 << ", " << b.y << ", " << b.z << ") beyond " << tol << " degrees";
    return ::testing::AssertionSuccess();
}

/// The same rotation (q and -q count as one): the turned axes agree within about
/// `tolDeg`. (angleBetween is too coarse near zero, where acos is flat.)
::testing::AssertionResult sameRotation(const Quat& a, const Quat& b, float tolDeg = 1e-2f) {
    // A unit axis turned by a small angle moves by about that angle in radians, so 0.01 degrees
    // allows about 1.7e-4 per component. The floor leaves room for float rounding and keeps a
    // tolerance of 0 usable.
    float tol = std::max(tolDeg * kDeg2Rad, 2e-6f);
    // One axis is not enough: a difference that is a turn about that very axis would leave it in
    // place and go unseen.
    for (Vec3 axis : {Vec3::right(), Vec3::up(), Vec3::forward()}) {
        Vec3 d = a * axis - b * axis;
        if (std::fabs(d.x) > tol || std::fabs(d.y) > tol || std::fabs(d.z) > tol)
            return ::testing::AssertionFailure() << "rotations differ by about " << angleBetween(a, b) << " degrees";
    }
    return ::testing::AssertionSuccess();
}

// Accepts 0 but not 360, and rejects negative zero, which passes an ordinary >= 0 test. The
// negated condition also turns away NaN.
bool inRange360(const Vec3& e) {
    for (int i = 0; i < 3; ++i)
        if (!(e[i] >= 0.0f && e[i] < 360.0f) || std::signbit(e[i])) return false;
    return true;
}

// The right-hand-rule matrices, written out independently of Quat.
Vec3 rotX(float deg, const Vec3& v) {
    // At 90 degrees c is 0 and s is 1, so forward (0, 0, 1) becomes (0, -1, 0): a positive pitch
    // looks down.
    float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
Vec3 rotY(float deg, const Vec3& v) {
    // The minus sign is in the z row here, because a right-handed turn about y carries z towards
    // x. At 90 degrees (0, 0, 1) becomes (1, 0, 0).
    float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
Vec3 rotZ(float deg, const Vec3& v) {
    float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// ---------------------------------------------------------------- rotations

struct AxisCase {
    // Need not have unit length; a zero axis stands for no turn at all.
    Vec3 axis;
    float degrees;
    Vec3 in, out;
};
// Without a printer GoogleTest would show a failing parameter as raw bytes.
void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.degrees << " about (" << c.axis.x << ", " << c.axis.y << ", " << c.axis.z << ")";
}

class AngleAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AngleAxis, TurnsByTheRightHandRule) {
    const AxisCase& c = GetParam();
    EXPECT_TRUE(vecNear(Quat::angleAxis(c.degrees, c.axis) * c.in, c.out));
}

// Each quarter turn is tested on both axes it moves, so a wrong sign in either column of the
// rotation shows up. The last row sends x to y without touching the signs, which catches swapped
// components.
INSTANTIATE_TEST_SUITE_P(
    Table, AngleAxis,
    ::testing::Values(AxisCase{{0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}},   // +90 about y: forward to right
                      AxisCase{{0, 1, 0}, 90, {1, 0, 0}, {0, 0, -1}},  //
                      AxisCase{{1, 0, 0}, 90, {0, 0, 1}, {0, -1, 0}},  // +90 about x: a positive pitch looks down
                      AxisCase{{1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}},   //
                      AxisCase{{0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},   // +90 about z: right to up
                      AxisCase{{0, 0, 1}, 90, {0, 1, 0}, {-1, 0, 0}},  //
                      AxisCase{{0, 1, 0}, -90, {0, 0, 1}, {-1, 0, 0}},
                      AxisCase{{0, 1, 0}, 180, {0, 0, 1}, {0, 0, -1}},
                      AxisCase{{0, 1, 0}, 450, {0, 0, 1}, {1, 0, 0}},   // whole turns drop out
                      AxisCase{{0, 3, 0}, 90, {0, 0, 1}, {1, 0, 0}},    // the axis is normalised
                      AxisCase{{0, 0, 0}, 90, {1, 2, 3}, {1, 2, 3}},    // no axis: no turn
                      AxisCase{{1, 1, 1}, 120, {1, 0, 0}, {0, 1, 0}}));  // the diagonal cycles the axes

struct EulerCase {
    Vec3 in;
    // Compared modulo 360, so a row may use any equivalent angle.
    Vec3 readBack;
};
void PrintTo(const EulerCase& c, std::ostream* os) { *os << "euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")"; }

class EulerComposition : public ::testing::TestWithParam<Vec3> {};

TEST_P(EulerComposition, AppliesZThenXThenY) {
    Vec3 e = GetParam();
    Quat q = Quat::euler(e);
    // The rightmost factor acts on a vector first, so this product rolls, then pitches, then turns
    // the heading. Reordering the factors gives another rotation as soon as two of the angles
    // matter.
    Quat composed = Quat::angleAxis(e.y, Vec3::up()) * Quat::angleAxis(e.x, Vec3::right()) *
                    Quat::angleAxis(e.z, Vec3::forward());
    EXPECT_TRUE(sameRotation(q, composed, 1e-3f));
    // The matrices share no code with Quat, so a sign error common to euler and angleAxis would
    // still be caught here. The skewed vector of length other than 1 also shows that lengths are
    // kept.
    for (Vec3 v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{0.3f, -2, 5}})
        EXPECT_TRUE(vecNear(q * v, rotY(e.y, rotX(e.x, rotZ(e.z, v))), 1e-4f)) << "v = (" << v.x << ", " << v.y
                                                                               << ", " << v.z << ")";
    // The overload with three floats must agree with the one taking a vector. The tolerance of 0
    // falls back to the rounding floor in sameRotation.
    EXPECT_TRUE(sameRotation(Quat::euler(e.x, e.y, e.z), q, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, EulerComposition,
                         ::testing::Values(Vec3{0, 0, 0}, Vec3{90, 0, 0}, Vec3{0, 90, 0}, Vec3{0, 0, 90},
                                           Vec3{30, 45, 60}, Vec3{-20, 200, 10}, Vec3{90, 30, 0},
                                           Vec3{100, -45, 370}, Vec3{12.5f, 0.25f, -179}));

TEST(Transform, AxesAreTheRotationOfTheUnitVectors) {
    // Positive pitch looks down; heading 90 faces +x; roll 90 tips right to up.
    EXPECT_LT((Quat::euler(30, 0, 0) * Vec3::forward()).y, 0);
    EXPECT_TRUE(vecNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right()));
    EXPECT_TRUE(vecNear(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up()));
    // Whoever faces +x has -z on the right-hand side.
    EXPECT_TRUE(vecNear(Quat::euler(0, 90, 0) * Vec3::right(), {0, 0, -1}));
    EXPECT_TRUE(vecNear(Quat::euler(90, 0, 0) * Vec3::up(), Vec3::forward()));
}

class EulerReadBack : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerReadBack, NormalisesInto0To360WithXInMinus90To90) {
    // Euler angles are not unique, so the test looks at the range, the expected angles and the
    // rotation rebuilt from them.
    const EulerCase& c = GetParam();
    Quat q = Quat::euler(c.in);
    Vec3 e = q.eulerAngles();
    EXPECT_TRUE(inRange360(e)) << e.x << ", " << e.y << ", " << e.z;
    // A pitch from -90 to 90 reads as 0 to 90 or as 270 to 360 once wrapped. The slack is for
    // rounding at the poles.
    EXPECT_TRUE(e.x <= 90.0f + 1e-3f || e.x >= 270.0f - 1e-3f) << e.x;
    EXPECT_TRUE(anglesNear(e, c.readBack, 0.05f));
    EXPECT_TRUE(sameRotation(Quat::euler(e), q, 0.05f)) << "the read-back angles must give the same rotation";
}

// For x = 100 the pitch becomes 180 - 100 = 80, and heading and roll each gain 180. At the poles
// heading and roll turn about the same line, so only one combination survives and the roll is
// reported as 0: straight down keeps 30 - 20 = 10, straight up keeps 30 + 20 = 50.
INSTANTIATE_TEST_SUITE_P(
    Table, EulerReadBack,
    ::testing::Values(EulerCase{{-10, 370, 0}, {350, 10, 0}},       // the architecture's example
                      EulerCase{{0, 0, 0}, {0, 0, 0}},              //
                      EulerCase{{30, 45, 60}, {30, 45, 60}},        // round trip
                      EulerCase{{-45, -90, -30}, {315, 270, 330}},  //
                      EulerCase{{89, 10, 20}, {89, 10, 20}},        //
                      EulerCase{{0, 180, 0}, {0, 180, 0}},          //
                      EulerCase{{0, 0, 720.5f}, {0, 0, 0.5f}},      //
                      EulerCase{{100, 0, 0}, {80, 180, 180}},       // x beyond 90 flips heading and roll
                      EulerCase{{180, 0, 0}, {0, 180, 180}},        //
                      EulerCase{{90, 30, 0}, {90, 30, 0}},          // straight down
                      EulerCase{{-90, 30, 0}, {270, 30, 0}},        // straight up
                      EulerCase{{90, 30, 20}, {90, 10, 0}},         // straight down: roll folds into heading
                      EulerCase{{-90, 30, 20}, {270, 50, 0}}));     // straight up: the other way

// Shares its name with the fixture above without a clash, since the table's cases are registered
// under the prefix "Table/".
TEST(EulerReadBack, StaysExactNearStraightUpAndDown) {
    // Close to the poles the heading and the roll must still come back as set; a
    // read-back that folds the roll too early turns the object by up to half a degree.
    for (float x : {89.0f, 89.74f, 89.75f, 89.8f, 89.9f, 89.99f, -89.8f, -89.99f, 90.2f, 269.8f}) {
        // The list also steps past both poles: 90.2 should come back as pitch 89.8 with heading
        // 190 and roll 210, and 269.8 is the same as -90.2.
        Quat q = Quat::euler(x, 10, 30);
        Vec3 e = q.eulerAngles();
        EXPECT_TRUE(sameRotation(Quat::euler(e), q, 0.002f)) << "x = " << x;
        // Roll does not move the forward vector, so this isolates heading and pitch, and with a
        // tighter limit than the check above.
        EXPECT_TRUE(vecNear(Quat::euler(e) * Vec3::forward(), q * Vec3::forward(), 1e-5f)) << "x = " << x;
    }
    // Checks the three angles one by one, since two different triples can describe nearly the same
    // rotation this close to the pole.
    EXPECT_TRUE(anglesNear(Quat::euler(89.8f, 10, 30).eulerAngles(), {89.8f, 10, 30}, 0.01f));
}

TEST(EulerReadBack, IdentityHasNoNegativeZeros) {
    // A snapshot of an unturned object prints [0,0,0], not [-0,0,0].
    Vec3 e = Quat::identity().eulerAngles();
    // signbit is needed because -0.0f compares equal to 0.0f.
    EXPECT_FALSE(std::signbit(e.x) || std::signbit(e.y) || std::signbit(e.z)) << e.x << ", " << e.y << ", " << e.z;
}

TEST(EulerReadBack, AnyRotationReadsBackToItself) {
    // The steps are exact in float, so the loops reach their end values and hit the poles at -90
    // and 90. That makes 17 * 17 * 13 = 3757 rotations, which is why the checks are ASSERTs: the
    // first bad one ends the test.
    for (float x = -180; x <= 180; x += 22.5f)
        for (float y = -360; y <= 360; y += 45)
            for (float z = -180; z <= 180; z += 30) {
                Quat q = Quat::euler(x, y, z);
                Vec3 e = q.eulerAngles();
                ASSERT_TRUE(inRange360(e)) << x << " " << y << " " << z;
                ASSERT_TRUE(sameRotation(Quat::euler(e), q, 0.05f)) << x << " " << y << " " << z;
            }
}

// ---------------------------------------------------------------- look-at

struct LookCase {
    // Neither vector has to be of unit length, and the two need not be at right angles.
    Vec3 forward, up;
    Vec3 euler;
};
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << "along (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ") up (" << c.up.x << ", " << c.up.y
        << ", " << c.up.z << ")";
}

class LookRotation : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookRotation, FacesAlongForwardWithUpInThePlane) {
    const LookCase& c = GetParam();
    Quat q = Quat::lookRotation(c.forward, c.up);
    EXPECT_TRUE(anglesNear(q.eulerAngles(), c.euler, 0.05f));
    // The rotation keeps lengths, so the turned unit vector has to be compared with the normalised
    // direction.
    EXPECT_TRUE(vecNear(q * Vec3::forward(), c.forward.normalized(), 1e-5f));
    Vec3 up = q * Vec3::up();
    EXPECT_NEAR(dot(up, q * Vec3::forward()), 0, 1e-5f);
    // The cross product vanishes when forward and up are parallel. They then span no plane, and
    // the checks on the up side would have nothing to compare with.
    Vec3 side = cross(c.forward, c.up);
    if (side.sqrLength() > 1e-6f) {
        // up lies in the plane of forward and the given up, on the up side
        EXPECT_NEAR(dot(up, side.normalized()), 0, 1e-5f);
        // Lying in the plane still allows two opposite directions, and this picks the upright one.
        // For forward (0, -1, 1) the up vector is about (0, 0.71, 0.71), which gives 0.71 and not
        // -0.71.
        EXPECT_GT(dot(up, c.up), 0);
    }
}

// An up along +x needs a roll of 270: a quarter turn backwards about z carries (0, 1, 0) to (1, 0,
// 0). In the last row forward is parallel to up but already lies along +z, so the least turn is
// none.
INSTANTIATE_TEST_SUITE_P(Table, LookRotation,
                         ::testing::Values(LookCase{{1, 0, 0}, {0, 1, 0}, {0, 90, 0}},  // the architecture's cases
                                           LookCase{{0, -1, 1}, {0, 1, 0}, {45, 0, 0}},
                                           LookCase{{0, 0, -1}, {0, 1, 0}, {0, 180, 0}},
                                           LookCase{{0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
                                           LookCase{{-1, 0, 0}, {0, 1, 0}, {0, 270, 0}},
                                           LookCase{{0, 1, 1}, {0, 1, 0}, {315, 0, 0}},
                                           LookCase{{0, 0, 5}, {1, 0, 0}, {0, 0, 270}},  // up along +x rolls
                                           // forward along up: the least turn from +z (a rocket flying straight up)
                                           LookCase{{0, 1, 0}, {0, 1, 0}, {270, 0, 0}},
                                           LookCase{{0, -1, 0}, {0, 1, 0}, {90, 0, 0}},
                                           LookCase{{0, 0, 2}, {0, 0, 1}, {0, 0, 0}}));

TEST(LookRotation, ZeroForwardIsIdentity) {
    // A zero vector gives no direction to face, so the result must be a usable rotation rather
    // than NaN. The up argument is left at its default.
    EXPECT_EQ(Quat::lookRotation(Vec3::zero()), Quat::identity());
}

struct FromToCase {
    // Only the directions count: the table turns (1, 0, 0) onto (-2, 0, 0).
    Vec3 from, to;
};
void PrintTo(const FromToCase& c, std::ostream* os) {
    *os << "(" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") to (" << c.to.x << ", " << c.to.y << ", " << c.to.z
        << ")";
}

class FromToRotation : public ::testing::TestWithParam<FromToCase> {};

TEST_P(FromToRotation, TakesFromOntoTo) {
    const FromToCase& c = GetParam();
    Quat q = Quat::fromToRotation(c.from, c.to);
    EXPECT_TRUE(vecNear(q * c.from.normalized(), c.to.normalized(), 1e-5f));
    // Many rotations take one vector onto another, for example with an extra spin about the
    // target. Only the shortest one turns by exactly the angle between the two.
    EXPECT_NEAR(angleBetween(Quat::identity(), q), angleBetween(c.from, c.to), 0.01f) << "the shortest arc";
}

// Three rows are exact opposites. Their cross product is zero and gives no axis, yet a half turn
// is still required; the test accepts any perpendicular axis.
INSTANTIATE_TEST_SUITE_P(Table, FromToRotation,
                         ::testing::Values(FromToCase{{0, 0, 1}, {1, 0, 0}}, FromToCase{{0, 0, 1}, {0, 0, 1}},
                                           FromToCase{{0, 0, 1}, {0, 0, -1}}, FromToCase{{1, 0, 0}, {-2, 0, 0}},
                                           FromToCase{{0, 1, 0}, {0, -1, 0}}, FromToCase{{1, 2, 3}, {-3, 0.5f, 1}}));

// ---------------------------------------------------------------- rotating about a point

struct AboutCase {
    // The axis is a direction through the point, not a second point.
    Vec3 point, axis;
    float degrees;
    Vec3 position, expected;
};
void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.degrees << " degrees, position (" << c.position.x << ", " << c.position.y << ", " << c.position.z << ")"; }

class RotateAbout : public ::testing::TestWithParam<AboutCase> {};

TEST_P(RotateAbout, MovesThePositionAroundThePoint) {
    // position <- p + R(a, theta) (position - p); rotation <- R(a, theta) rotation
    const AboutCase& c = GetParam();
    Quat r = Quat::angleAxis(c.degrees, c.axis);
    // The offset from the point is what turns. In the first row (1, 0, 1) - (1, 0, 0) = (0, 0, 1)
    // becomes (1, 0, 0), and adding the point back gives (2, 0, 0).
    Vec3 moved = c.point + r * (c.position - c.point);
    EXPECT_TRUE(vecNear(moved, c.expected, 1e-5f));
    // A turn cannot change the distance to its centre; a forgotten subtraction of the point would.
    EXPECT_NEAR(distance(moved, c.point), distance(c.position, c.point), 1e-5f);
}

// The points lie away from the origin in most rows, so leaving out either shift gives a wrong
// answer. In the last row the offset (0, 7, 0) runs along the axis, so an odd angle such as 37
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, RotateAbout,
                         ::testing::Values(AboutCase{{1, 0, 0}, {0, 1, 0}, 90, {1, 0, 1}, {2, 0, 0}},
                                           AboutCase{{0, 1, 0}, {1, 0, 0}, 90, {0, 1, 2}, {0, -1, 0}},
                                           AboutCase{{0, 0, 0}, {0, 0, 1}, 90, {2, 0, 5}, {0, 2, 5}},
                                           AboutCase{{5, 5, 5}, {0, 1, 0}, 180, {5, 7, 6}, {5, 7, 4}},
                                           AboutCase{{1, 2, 3}, {0, 1, 0}, 37, {1, 9, 3}, {1, 9, 3}}));  // on the axis

TEST(RotateAbout, RotationIsPremultipliedAndOwnAxesPostmultiplied) {
    Quat rotation = Quat::euler(0, 90, 0);  // facing +x
    // About the world x axis by 90: forward +x stays, up goes to +z.
    Quat world = Quat::angleAxis(90, Vec3::right()) * rotation;
    EXPECT_TRUE(vecNear(world * Vec3::forward(), {1, 0, 0}));
    EXPECT_TRUE(vecNear(world * Vec3::up(), {0, 0, 1}));
    // In own axes by (90, 0, 0): pitch down along the own right axis.
    Quat own = rotation * Quat::euler(90, 0, 0);
    // With the factors swapped, forward would stay at +x as in the world case, so this line tells
    // the two orders apart.
    EXPECT_TRUE(vecNear(own * Vec3::forward(), {0, -1, 0}));
    // Pitching turns about the own right axis, which therefore stays where the heading put it.
    EXPECT_TRUE(vecNear(own * Vec3::right(), {0, 0, -1}));
}

// ---------------------------------------------------------------- interpolation

struct SlerpCase {
    Vec3 a, b;
    float t;
    Vec3 expected;
};
void PrintTo(const SlerpCase& c, std::ostream* os) { *os << "t = " << c.t; }

class VectorSlerp : public ::testing::TestWithParam<SlerpCase> {};

TEST_P(VectorSlerp, TurnsAlongTheArcAndLerpsTheLength) {
    const SlerpCase& c = GetParam();
    // Direction and length are blended separately: from length 2 to length 4, halfway is length 3
    // at 45 degrees, so both components are 3 * kHalf. A zero vector has no direction to turn, and
    // a quarter of the way to (0, 2, 0) is simply (0, 0.5, 0).
    EXPECT_TRUE(vecNear(slerp(c.a, c.b, c.t), c.expected, 1e-5f));
}

// The sine and cosine of 45 degrees, about 0.7071.
const float kHalf = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(Table, VectorSlerp,
                         ::testing::Values(SlerpCase{{1, 0, 0}, {0, 0, 1}, 0.5f, {kHalf, 0, kHalf}},
                                           SlerpCase{{1, 0, 0}, {0, 0, 1}, 0, {1, 0, 0}},
                                           SlerpCase{{1, 0, 0}, {0, 0, 1}, 1, {0, 0, 1}},
                                           SlerpCase{{1, 0, 0}, {0, 0, 1}, 2, {0, 0, 1}},  // t is clamped
                                           SlerpCase{{2, 0, 0}, {0, 0, 4}, 0.5f, {3 * kHalf, 0, 3 * kHalf}},
                                           SlerpCase{{0, 1, 0}, {0, 1, 0}, 0.3f, {0, 1, 0}},
                                           SlerpCase{{0, 0, 0}, {0, 2, 0}, 0.25f, {0, 0.5f, 0}}));  // zero: lerp

TEST(VectorSlerp, OppositeDirectionsTurnThroughAPerpendicular) {
    // A plain lerp would pass through zero here. Which perpendicular is taken is left open; only
    // its unit length and the right angle to the start are required.
    Vec3 v = slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);
    EXPECT_NEAR(v.length(), 1, 1e-5f);
    EXPECT_NEAR(v.x, 0, 1e-5f);
}

TEST(RotationInterpolation, NlerpAndSlerp) {
    Quat a = Quat::identity(), b = Quat::angleAxis(90, Vec3::up());
    EXPECT_TRUE(sameRotation(nlerp(a, b, 0), a, 1e-3f));
    EXPECT_TRUE(sameRotation(nlerp(a, b, 1), b, 1e-3f));
    // Halfway, nlerp matches the true arc by symmetry, so 45 degrees can be demanded. At other
    // fractions it runs slightly ahead or behind, hence only the unit length is tested at 0.3.
    EXPECT_TRUE(sameRotation(nlerp(a, b, 0.5f), Quat::angleAxis(45, Vec3::up()), 1e-3f));
    // The same rotation written as -q: nlerp still takes the short way.
    Quat bNeg{-b.x, -b.y, -b.z, -b.w};
    // The dot product with the identity is negative here. Blending without flipping the sign would
    // go the long way round and end at -135 degrees instead of 45.
    EXPECT_TRUE(sameRotation(nlerp(a, bNeg, 0.5f), Quat::angleAxis(45, Vec3::up()), 1e-3f));
    Quat n = nlerp(a, b, 0.3f);
    EXPECT_NEAR(dot(n, n), 1, 1e-5f);

    EXPECT_TRUE(sameRotation(slerp(a, b, 0.25f), Quat::angleAxis(22.5f, Vec3::up()), 1e-3f));
    EXPECT_TRUE(sameRotation(slerp(a, bNeg, 0.25f), Quat::angleAxis(22.5f, Vec3::up()), 1e-3f));
    // For nearly equal rotations the usual slerp weights divide by a sine close to zero, so this
    // small step guards against noise or NaN.
    EXPECT_TRUE(sameRotation(slerp(a, Quat::angleAxis(0.01f, Vec3::up()), 0.5f), Quat::angleAxis(0.005f, Vec3::up()),
                             1e-3f));
    EXPECT_NEAR(angleBetween(Quat::angleAxis(10, Vec3::up()), Quat::angleAxis(50, Vec3::up())), 40, 1e-3f);
    // The overload for vectors also answers in degrees and ignores their lengths.
    EXPECT_NEAR(angleBetween(Vec3{1, 0, 0}, Vec3{0, 3, 0}), 90, 1e-4f);
    // No direction, no angle: the answer is 0 and not the NaN that dividing by the length would
    // give.
    EXPECT_EQ(angleBetween(Vec3{0, 0, 0}, Vec3{0, 3, 0}), 0);
}

// ---------------------------------------------------------------- scalar helpers

struct ScalarCase {
    float t, expected;
};
void PrintTo(const ScalarCase& c, std::ostream* os) { *os << "t = " << c.t; }

class PingPong : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(PingPong, RisesAndFallsWithPeriodTwiceTheLength) {
    // With length 0.2 the period is 0.4, so 0.3 falls back to 0.4 - 0.3 = 0.1. Negative input
    // mirrors at zero, and 2.05 is five whole periods plus 0.05.
    EXPECT_NEAR(pingPong(GetParam().t, 0.2f), GetParam().expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, PingPong,
                         ::testing::Values(ScalarCase{0, 0}, ScalarCase{0.1f, 0.1f}, ScalarCase{0.2f, 0.2f},
                                           ScalarCase{0.3f, 0.1f}, ScalarCase{0.4f, 0}, ScalarCase{0.5f, 0.1f},
                                           ScalarCase{-0.1f, 0.1f}, ScalarCase{2.05f, 0.05f}));

TEST(Scalars, ClampAndFriends) {
    struct C {
        float v, lo, hi, expected;
    };
    // Both bounds belong to the range, and the last case uses a range wholly below zero.
    for (C c : {C{5, 0, 1, 1}, C{-1, 0, 1, 0}, C{0.5f, 0, 1, 0.5f}, C{0, 0, 1, 0}, C{1, 0, 1, 1}, C{-7, -10, -5, -7}})
        EXPECT_EQ(clamp(c.v, c.lo, c.hi), c.expected) << c.v;
    EXPECT_EQ(clamp01(1.5f), 1);
    EXPECT_EQ(clamp01(-0.5f), 0);
    EXPECT_EQ(clampInt(7, 0, 5), 5);
    EXPECT_EQ(clampInt(-7, 0, 5), 0);
    EXPECT_EQ(clampInt(3, 0, 5), 3);
    EXPECT_EQ(lerpf(2, 4, 0.5f), 3);
    EXPECT_EQ(lerpf(2, 4, 2), 4);  // clamped
    EXPECT_EQ(lerpf(2, 4, -1), 2);
    EXPECT_NEAR(repeat(5.5f, 2), 1.5f, 1e-6f);
    // The result stays in the range even below zero, where std::fmod would return -0.5.
    EXPECT_NEAR(repeat(-0.5f, 2), 1.5f, 1e-6f);
    EXPECT_EQ(moveTowards(0, 10, 3), 3);
    // The step is a positive amount in either direction; the sign comes from where the target
    // lies.
    EXPECT_EQ(moveTowards(10, 0, 3), 7);
    // A full step would reach 12, so the value stops at the target.
    EXPECT_EQ(moveTowards(9, 10, 3), 10);
}

TEST(Scalars, AnglesWrapInto0To360) {
    struct C {
        float in, out;
    };
    for (C c : {C{-10, 350}, C{370, 10}, C{360, 0}, C{-360, 0}, C{720, 0}, C{-0.0f, 0}, C{-1e-6f, 0}, C{359.5f, 359.5f},
                C{0, 0}}) {
        // The case -1e-6 is the delicate one: adding 360 rounds to exactly 360 in float, which is
        // outside the range and has to become 0.
        float w = wrapAngle360(c.in);
        EXPECT_NEAR(w, c.out, 1e-4f) << c.in;
        EXPECT_FALSE(std::signbit(w)) << c.in;
        EXPECT_LT(w, 360.0f) << c.in;
    }
    EXPECT_NEAR(deltaAngle(350, 10), 20, 1e-4f);
    // The result is the second angle minus the first, taken the short way round, so swapping the
    // arguments flips the sign.
    EXPECT_NEAR(deltaAngle(10, 350), -20, 1e-4f);
    // Exactly half a turn is ambiguous and comes out as +180, also when a whole turn is added as
    // in the next line.
    EXPECT_NEAR(deltaAngle(0, 180), 180, 1e-4f);
    EXPECT_NEAR(deltaAngle(0, 540), 180, 1e-4f);
}

TEST(Vectors, ApproxEqualWithZeroIsSymmetric) {
    struct C {
        Vec3 v;
        bool nearZero;
    };
    for (C c : {C{{5e-6f, 0, 0}, true}, C{{0, -5e-6f, 5e-6f}, true}, C{{0, 0, 0}, true}, C{{2e-5f, 0, 0}, false},
                C{{0, 0, -1e-4f}, false}}) {
        // Both orders are tried because a tolerance scaled by one argument alone would shrink to
        // nothing when that argument is zero.
        EXPECT_EQ(approxEqual(c.v, Vec3::zero()), c.nearZero) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(approxEqual(Vec3::zero(), c.v), c.nearZero) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
    EXPECT_TRUE(approxEqual({1, 2, 3}, {1, 2, 3.000001f}));
    EXPECT_FALSE(approxEqual({1, 2, 3}, {1, 2, 3.001f}));
}

TEST(Vectors, NormalizedOfATinyVectorIsZero) {
    struct C {
        Vec3 v, expected;
    };
    // The cut-off lies between 9e-6 and 2e-5: just above it the result has full unit length.
    // Squaring 1e-30 underflows to zero in float, so that row would otherwise divide by zero.
    for (C c : {C{{1e-6f, 0, 0}, {0, 0, 0}}, C{{9e-6f, 0, 0}, {0, 0, 0}}, C{{0, 0, 0}, {0, 0, 0}},
                C{{1e-30f, 1e-30f, 0}, {0, 0, 0}}, C{{2e-5f, 0, 0}, {1, 0, 0}}, C{{3, 4, 0}, {0.6f, 0.8f, 0}},
                C{{0, -7, 0}, {0, -1, 0}}})
        EXPECT_TRUE(vecNear(c.v.normalized(), c.expected, 1e-6f)) << c.v.x;
}

// ---------------------------------------------------------------- random

TEST(Random, FloatRangeIncludesBothEnds) {
    Random r(7);
    // Float arguments pick the overload that includes both ends, so equal bounds leave exactly one
    // possible value.
    EXPECT_EQ(r.range(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 20000; ++i) {
        float v = r.range(-1.0f, 3.0f);
        ASSERT_TRUE(v >= -1.0f && v <= 3.0f) << v;
        float w = r.range(3.0f, -1.0f);  // the order does not matter
        ASSERT_TRUE(w >= -1.0f && w <= 3.0f) << w;
        float u = r.value();
        ASSERT_TRUE(u >= 0.0f && u <= 1.0f) << u;
    }
    // Both ends come out: these seeds were found by search to draw 0 and 1 first.
    EXPECT_EQ(Random(3054910).value(), 0.0f);
    // value() can return 1 itself, so code that scales it to an array index must allow for that.
    EXPECT_EQ(Random(19333426).value(), 1.0f);
    EXPECT_EQ(Random(3054910).range(2.0f, 5.0f), 2.0f);
    EXPECT_EQ(Random(19333426).range(2.0f, 5.0f), 5.0f);
}

TEST(Random, IntRangeNeverReturnsTheUpperBound) {
    Random r(11);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        int v = r.range(0, 3);
        ASSERT_TRUE(v >= 0 && v < 3) << v;
        seen.insert(v);
        int w = r.range(-2, 2);
        ASSERT_TRUE(w >= -2 && w < 2) << w;
        // The width of this range, 4294967295, does not fit in an int, so the computation must not
        // overflow on the way.
        ASSERT_LT(r.range(INT_MIN, INT_MAX), INT_MAX);
        ASSERT_EQ(r.range(5, 6), 5);
    }
    // Every value below the bound must turn up, so a generator stuck on some of them fails too.
    // The fixed seed makes the outcome repeatable.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(r.range(5, 5), 5);  // empty range: a
    // Reversed bounds return the first argument here, unlike the float overload, which takes its
    // ends in either order.
    EXPECT_EQ(r.range(7, 3), 7);
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t x = a.nextU32();
        ASSERT_EQ(x, b.nextU32());
        // Two sequences may agree on a single draw by chance, so one difference in a thousand is
        // enough.
        differs |= x != c.nextU32();
    }
    EXPECT_TRUE(differs);
    // By now a is 1000 draws along. Reseeding has to drop all of that state, so that a matches a
    // generator just made with the same seed.
    a.reseed(42);
    Random fresh(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0.0f, 10.0f), fresh.range(0.0f, 10.0f));
    // Pinned draws: a change here breaks every recorded trace and replay.
    Random one(1);
    EXPECT_EQ(one.nextU32(), 1695105466u);
    EXPECT_EQ(one.nextU32(), 1423115009u);
    EXPECT_EQ(one.nextU32(), 634581793u);
    EXPECT_EQ(one.nextU32(), 1068227753u);
}

// ---------------------------------------------------------------- gradient

::testing::AssertionResult colorNear(const Color& a, const Color& b, float tol = 1e-6f) {
    // Alpha is compared like the other channels, and a NaN in any of them fails.
    if (std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
        std::fabs(a.a - b.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgba(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                                         << ") vs rgba(" << b.r << ", " << b.g << ", " << b.b << ", " << b.a << ")";
}

TEST(Gradient, EvaluatesAtKeysAndBetween) {
    Gradient g;
    g.colorKeys = {{0, Color(1, 0, 0)}, {0.5f, Color(0, 1, 0)}, {1, Color(0, 0, 1)}};
    // Colour and alpha have their own keys at their own times and are evaluated separately. At
    // 0.25 the colour is halfway from red to green, while alpha is 1 - 0.05 / 0.6 = 0.916667.
    // Before the first key and after the last one the end value holds, so alpha is still 1 at 0.1.
    g.alphaKeys = {{0.2f, 1}, {0.8f, 0}};
    struct C {
        float t;
        Color expected;
    };
    for (C c : {C{0, {1, 0, 0, 1}}, C{0.5f, {0, 1, 0, 0.5f}}, C{1, {0, 0, 1, 0}}, C{0.25f, {0.5f, 0.5f, 0, 0.916667f}},
                C{0.75f, {0, 0.5f, 0.5f, 0.083333f}}, C{0.1f, {0.8f, 0.2f, 0, 1}}, C{-1, {1, 0, 0, 1}},
                C{2, {0, 0, 1, 0}}})
        EXPECT_TRUE(colorNear(g.evaluate(c.t), c.expected, 1e-5f)) << "t = " << c.t;

    // A gradient without keys is opaque white, so multiplying by it changes nothing.
    EXPECT_TRUE(colorNear(Gradient{}.evaluate(0.3f), Color::white()));
    Color c(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_TRUE(colorNear(Gradient::constant(c).evaluate(0.7f), c));
    EXPECT_TRUE(colorNear(Gradient::twoColor(Color(0, 0, 0, 0), Color(1, 1, 1, 1)).evaluate(0.25f),
                          Color(0.25f, 0.25f, 0.25f, 0.25f)));
    EXPECT_TRUE(colorNear(lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 2), Color(1, 1, 1, 1)));
}

// ---------------------------------------------------------------- matrices

bool matNear(const Mat4& a, const Mat4& b, float tol) {
    // Compares element by element, so it does not matter whether the matrix is stored by rows or
    // by columns.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tol) return false;
    return true;
}

TEST(Mat4, TrsAndInverse) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::angleAxis(90, Vec3::up()), {2, 2, 2});
    // Scale comes first, then rotation, then translation: (0, 0, 1) grows to (0, 0, 2), turns to
    // (2, 0, 0) and moves to (3, 2, 3).
    EXPECT_TRUE(vecNear(m.transformPoint({0, 0, 1}), {3, 2, 3}, 1e-5f));
    // Vectors are scaled and turned but not moved, so the translation must not show here.
    EXPECT_TRUE(vecNear(m.transformVector({0, 0, 1}), {2, 0, 0}, 1e-5f));
    Mat4 inv = m.inverse();
    EXPECT_TRUE(matNear(m * inv, Mat4::identity(), 1e-5f));
    EXPECT_TRUE(matNear(inv * m, Mat4::identity(), 1e-5f));
    EXPECT_TRUE(vecNear(inv.transformPoint({3, 2, 3}), {0, 0, 1}, 1e-5f));

    // Uneven scale together with a rotation is the harder case for products and inverses; an
    // inverse that merely transposes the rotation part would fail below.
    Mat4 a = Mat4::trs({-4, 0.5f, 9}, Quat::euler(30, 45, 60), {1, 3, 0.5f});
    Vec3 p{0.7f, -1.1f, 2.3f};
    // The right factor acts first, the same order as with quaternions.
    EXPECT_TRUE(vecNear((a * m).transformPoint(p), a.transformPoint(m.transformPoint(p)), 1e-4f));
    EXPECT_TRUE(matNear(a.inverse().inverse(), a, 1e-4f));
}

TEST(Mat4, PerspectiveLooksAlongPlusZIntoClipMinus1To1) {
    float fov = 60, aspect = 16.0f / 9.0f, n = 0.3f, f = 1000;
    Mat4 p = Mat4::perspective(fov, aspect, n, f);
    float w = 0;
    // project divides by w and hands it out through the optional pointer. Before the division w
    // equals the distance along +z, here n.
    EXPECT_TRUE(vecNear(p.project({0, 0, n}, &w), {0, 0, -1}, 1e-5f));
    EXPECT_NEAR(w, n, 1e-6f);
    EXPECT_TRUE(vecNear(p.project({0, 0, f}), {0, 0, 1}, 1e-4f));
    // Half the height of the view at distance 1, since the field of view is measured vertically.
    // At depth 10 the top edge is at t * 10 and the right edge at t * aspect * 10.
    float t = std::tan(fov * 0.5f * kDeg2Rad);
    // The frustum's edges map onto the clip square; +x stays right, +y stays up.
    EXPECT_TRUE(vecNear(p.project({t * aspect * 10, 0, 10}), {1, 0, p.project({0, 0, 10}).z}, 1e-5f));
    EXPECT_TRUE(vecNear(p.project({0, -t * 10, 10}), {0, -1, p.project({0, 0, 10}).z}, 1e-5f));
    Vec3 inside = p.project({2, 1, 10}, &w);
    EXPECT_GT(w, 0);
    EXPECT_GT(inside.x, 0);
    EXPECT_GT(inside.y, 0);
    for (float c : {inside.x, inside.y, inside.z}) EXPECT_TRUE(c > -1 && c < 1) << c;
    EXPECT_LT(p.project({0, 0, 5}).z, p.project({0, 0, 50}).z) << "depth grows with distance";
    // After the division this point still lands on x = 0, y = 0, as if it were in view. Only the
    // sign of w tells that it is behind.
    p.project({0, 0, -5}, &w);
    EXPECT_LT(w, 0) << "behind the camera";

    // A camera at (0, 0, -10) looking along +z: view = inverse of its pose.
    Mat4 view = Mat4::trs({0, 0, -10}, Quat::identity(), Vec3::one()).inverse();
    // The world origin is 10 units in front of that camera, so it must get the same depth as (0,
    // 0, 10) seen from a camera at the origin. Using the pose without inverting it would put the
    // point at -10.
    EXPECT_TRUE(vecNear((p * view).project({0, 0, 0}), {0, 0, p.project({0, 0, 10}).z}, 1e-5f));
}

TEST(Mat4, OrthographicMapsTheBoxOntoClip) {
    Mat4 o = Mat4::orthographic(-4, 4, -2, 2, 0.5f, 100);
    EXPECT_TRUE(vecNear(o.project({-4, -2, 0.5f}), {-1, -1, -1}, 1e-5f));
    EXPECT_TRUE(vecNear(o.project({4, 2, 100}), {1, 1, 1}, 1e-5f));
    // Depth is linear here, unlike in the perspective case: the middle of the box, (0.5 + 100) / 2
    // = 50.25, lands on 0.
    EXPECT_TRUE(vecNear(o.project({0, 0, 50.25f}), {0, 0, 0}, 1e-5f));
}

}  // namespace
