// The random tilt of an item: drawn x, y, z within its bounds and turned in the
// item's own axes, while the first child ends upright in the world.
#include "effects/RAND_ANGLE.h"

#include <nlohmann/json.hpp>

#include "GameTestUtil.h"

namespace {

// Checks the tilt by drawing the same numbers beside it: the shared generator is reseeded just
// before the frame in which the component acts, and a private one with the same seed gives the
// expected angles. Exact comparison thus pins down the order of the draws as well as their ranges.
// Sixty seeds per case also show that the bounds are nearly reached, and a bare object built in
// code covers an item with nothing to straighten.
class RandAngleTest : public gt::GameTest {};

TEST_F(RandAngleTest, TiltStaysWithinBoundsAndTheFirstChildStaysUpright) {
    struct Case {
        float xz, y;
        bool onStand;  // the item stands under a turned parent
    };
    const Case cases[] = {{4, 30, false}, {10, 0, false}, {0, 0, false}, {4, 30, true}};
    int made = 0;
    for (const Case& c : cases) {
        nlohmann::json item = {
            {"name", "Tilted"},
            {"euler", {0, 45, 0}},
            {"components", {{"RAND_ANGLE", {{"randoma_xz", c.xz}, {"randoma_y", c.y}}}}},
            {"children", {{{"name", "Upright"}, {"euler", {10, 20, 30}}}, {{"name", "Second"}, {"euler", {5, 0, 0}}}}}};
        eng::SceneObject* tmpl = eng::loadTemplateText(w, item.dump(), "tilted" + std::to_string(++made));
        eng::SceneObject* stand = w.createObject("Stand");
        stand->transform().setLocalEulerAngles({0, 0, 20});
        float largestXz = 0, largestY = 0;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE("bounds " + std::to_string(c.xz) + "/" + std::to_string(c.y) + (c.onStand ? " on a stand" : "") +
                         ", seed " + std::to_string(seed));
            eng::SceneObject* o = w.instantiate(*tmpl, c.onStand ? stand : nullptr);
            auto* ra = o->getComponent<RAND_ANGLE>();
            // Reseeding comes after instantiation and right before the frame; a draw in between
            // would shift the sequence and break the exact comparisons below.
            eng::random().reseed(seed);
            frame();
            eng::Random r(seed);
            // Separate declarators are evaluated left to right, so the draws come as x, y, z.
            // Written as arguments of one call, their order would be unspecified.
            float ax = r.range(-c.xz, c.xz), ay = r.range(-c.y, c.y), az = r.range(-c.xz, c.xz);
            EXPECT_EQ(ra->anglex, ax);
            EXPECT_EQ(ra->angley, ay);
            EXPECT_EQ(ra->anglez, az);
            EXPECT_LE(std::fabs(ax), c.xz);
            EXPECT_LE(std::fabs(ay), c.y);
            EXPECT_LE(std::fabs(az), c.xz);
            // The tilt stands on the right, so it turns about the item's own axes after the 45
            // degree turn. Swapped, it would turn about the parent's.
            eng::Quat want = eng::Quat::euler(0, 45, 0) * eng::Quat::euler(ax, ay, az);
            EXPECT_LT(gt::angleDiff(o->transform().localRotation(), want), 0.01f);
            // This is the world rotation, so the child's own 10, 20, 30 and the stand's 20 degrees
            // must both be cancelled.
            EXPECT_LT(gt::angleDiff(o->transform().find("Upright")->rotation(), eng::Quat::identity()), 0.01f);
            EXPECT_LT(gt::angleDiff(o->transform().find("Second")->localRotation(), eng::Quat::euler(5, 0, 0)), 0.01f)
                << "only the first child is straightened";
            largestXz = std::max({largestXz, std::fabs(ax), std::fabs(az)});
            largestY = std::max(largestY, std::fabs(ay));

            frames(5);
            EXPECT_LT(gt::angleDiff(o->transform().localRotation(), want), 0.01f) << "it acts once";
            w.destroyImmediate(o);
        }
        // A bound of 0 gives a largest tilt of 0, which could not exceed 0. For a bound of 4 some
        // draw must pass 3.2.
        if (c.xz > 0) {
            EXPECT_GT(largestXz, c.xz * 0.8f);
        }
        if (c.y > 0) {
            EXPECT_GT(largestY, c.y * 0.8f);
        }
    }
}

TEST_F(RandAngleTest, AnItemWithoutChildrenIsOnlyTilted) {
    eng::SceneObject* o = w.createObject("Bare");
    auto* ra = o->addComponent<RAND_ANGLE>();
    frame();
    EXPECT_LE(std::fabs(ra->anglex), 4);
    EXPECT_LE(std::fabs(ra->angley), 30);
    EXPECT_LE(std::fabs(ra->anglez), 4);
    EXPECT_LT(gt::angleDiff(o->transform().rotation(), eng::Quat::euler(ra->anglex, ra->angley, ra->anglez)), 0.01f);
}

}  // namespace
