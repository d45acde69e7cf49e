// LightFlash through the real frame: a burst template with a point light is loaded
// from JSON, cloned, and stepped; the intensity is read where the renderer reads it,
// in the gathered render frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/render/LightFlash.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

// Pins down the brightness of a flash over time: full in the frame it is made, lower as it ages,
// then zero. `burst` loads and clones what `burstJson` writes, `run` steps the world, and `lit`
// reads the intensities after each step. Because `run` steps before it reads, entry i of its
// result is the state after frame i + 1, so the peak has to be read with `lit` before the first
// step.
constexpr double kDt = 1.0 / 60;

std::string burstJson(float flicker) {
    // The light has intensity 0 and range 5, the flash peak 6 and range 35, so a reading shows
    // which of the two set it.
    return R"({"name": "Burst", "children": [{"name": "Light", "components": {
        "Light": {"type": "Point", "color": [1, 0.4, 0.2, 1], "intensity": 0, "range": 5},
        "LightFlash": {"peakIntensity": 6, "duration": 0.5, "range": 35, "falloff": 4, "flicker": )" +
           std::to_string(flicker) + R"(, "flickerRate": 30}}}]})";
}

/// A clone of the burst template, made during a frame the way a rocket makes it.
SceneObject* burst(World& w, float flicker = 0) {
    SceneObject* t = loadTemplateText(w, burstJson(flicker), "Burst");
    // A non-fatal check, because googletest's ASSERT macros only work in functions that return
    // void; a failed load therefore comes back as null.
    EXPECT_NE(t, nullptr);
    return t ? w.instantiate(*t, Vec3{0, 10, 0}, Quat::identity()) : nullptr;
}

/// Intensities of every point light the renderer gets this frame.
std::vector<float> lit(World& w) {
    std::vector<float> out;
    for (const LightInfo& l : gatherRenderFrame(w, 64, 64).lights)
        if (l.type == LightInfo::Type::Point) out.push_back(l.intensity);
    return out;
}

/// The one flash light's intensity after each of `frames` frames.
std::vector<float> run(World& w, int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
        w.step(kDt);
        std::vector<float> l = lit(w);
        EXPECT_EQ(l.size(), 1u) << "the template's light is never drawn";
        // A missing light becomes -1, which is neither lit nor dark, and the entry keeps later
        // indices in step with their frames.
        out.push_back(l.empty() ? -1 : l[0]);
    }
    return out;
}

/// Each case makes its own world: the current one while it lives, so the same making
/// order gives the same serials.
class Flash : public ::testing::Test {
protected:
    // Runs before each case and ahead of any template load, so registering has to bear being
    // repeated in one process.
    void SetUp() override { registerEngineComponents(); }
};

TEST_F(Flash, PeaksWhenClonedFallsAndGoesDarkForGood) {
    World w;
    SceneObject* b = burst(w);
    auto* flash = b->transform().find("Light")->object().getComponent<LightFlash>();
    ASSERT_NE(flash, nullptr);
    ASSERT_EQ(lit(w), std::vector<float>{6}) << "at its peak in the frame it is made";
    EXPECT_EQ(gatherRenderFrame(w, 64, 64).lights[0].range, 35) << "the flash's range wins over the light's";

    std::vector<float> curve = run(w, 40);  // 0.5 s is 30 frames
    float previous = 6;
    int darkFrom = -1;
    for (int i = 0; i < int(curve.size()); ++i) {
        // Set before the branch below, so the first dark frame is already held to the dark rule
        // and not to the one asking for more than 0.
        if (curve[size_t(i)] == 0 && darkFrom < 0) darkFrom = i;
        if (darkFrom < 0) {
            EXPECT_LT(curve[size_t(i)], previous) << "frame " << i;
            EXPECT_GT(curve[size_t(i)], 0) << "frame " << i;
        } else {
            EXPECT_EQ(curve[size_t(i)], 0) << "frame " << i << ": dark stays dark";
        }
        previous = curve[size_t(i)];
    }
    EXPECT_NEAR(darkFrom, 29, 1) << "dark once 0.5 s have passed";
    // Index 7 is the eighth frame, 8/60 = 0.13 s or about 27 % into the flash; the light must by
    // then lie between 0.9 and 3.
    EXPECT_LT(curve[7], 6 * 0.5f) << "most of the light goes early";
    EXPECT_GT(curve[7], 6 * 0.15f);
    EXPECT_FALSE(flash->enabled()) << "a spent flash switches itself off";
}

TEST_F(Flash, RunsOnScaledTime) {
    struct Case {
        float timeScale;
        int darkAfter;  // frames of 1/60 s until the 0.5 s flash is over
    };
    // The flash takes 30 / timeScale frames, so 60 at half speed. The checks leave room around
    // that: at double speed index 12 (frame 13) is still lit and index 16 (frame 17) is dark.
    for (Case c : {Case{1, 30}, Case{0.5f, 60}, Case{2, 15}}) {
        World w;
        w.clock().timeScale = c.timeScale;
        burst(w);
        std::vector<float> curve = run(w, c.darkAfter + 2);
        EXPECT_GT(curve[size_t(c.darkAfter - 3)], 0) << "time scale " << c.timeScale;
        EXPECT_EQ(curve[size_t(c.darkAfter + 1)], 0) << "time scale " << c.timeScale;
    }
}

TEST_F(Flash, FlickerDipsBelowTheSmoothCurveTheSameWayEveryRun) {
    // Each run's world is gone before the next is made, which is what lets the two flickering runs
    // match exactly.
    auto curveOf = [](float flicker) {
        World w;
        burst(w, flicker);
        return run(w, 32);
    };
    std::vector<float> smooth = curveOf(0), a = curveOf(0.7f), b = curveOf(0.7f);
    EXPECT_EQ(a, b) << "the dips repeat exactly";
    int dips = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_LE(a[i], smooth[i]) << "frame " << i << ": never above the smooth fall";
        EXPECT_GE(a[i], smooth[i] * 0.3f - 1e-6f) << "frame " << i << ": a dip takes at most 70 %";
        // Once both curves are 0 this is false, so the dark tail adds no dips.
        if (a[i] < smooth[i] * 0.9f) ++dips;
    }
    EXPECT_GE(dips, 5) << "it crackles";
    EXPECT_EQ(a.back(), 0);
}

TEST_F(Flash, SwitchingOffDarkensAndSwitchingOnFlashesAgain) {
    World w;
    SceneObject* b = burst(w);
    SceneObject& lightObj = b->transform().find("Light")->object();
    auto* flash = lightObj.getComponent<LightFlash>();
    run(w, 5);
    float mid = lit(w).at(0);
    ASSERT_GT(mid, 0);
    ASSERT_LT(mid, 6);

    // No step lies between the two calls, so the relight must come from the switching itself and
    // not from a later update.
    b->setActive(false);
    b->setActive(true);
    EXPECT_EQ(lit(w), std::vector<float>{6}) << "the object coming back starts a new flash";
    EXPECT_GT(run(w, 1).at(0), mid) << "from its start, not from where the last one was";

    flash->setEnabled(false);
    // The light is still gathered, at intensity 0; hence one zero and not an empty list.
    EXPECT_EQ(lit(w), std::vector<float>{0}) << "cut short: no light left burning";
    run(w, 3);
    EXPECT_EQ(lit(w), std::vector<float>{0});

    flash->play();
    EXPECT_EQ(lit(w), std::vector<float>{6}) << "play relights a spent flash";
    std::vector<float> again = run(w, 40);
    EXPECT_EQ(again.back(), 0);
    EXPECT_FALSE(flash->enabled());
}

TEST_F(Flash, WithoutALightItWarnsAndStops) {
    World w;
    SceneObject* o = w.createObject("Lonely");
    // Capturing starts before the component is added, so the warning is caught whether it comes on
    // adding or in the first step.
    LogCapture captured;
    auto* flash = o->addComponent<LightFlash>();
    w.step(kDt);
    EXPECT_FALSE(flash->enabled());
    EXPECT_TRUE(captured.contains("LightFlash on Lonely has no Light to drive"));
}

}  // namespace
