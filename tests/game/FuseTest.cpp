// The fuse: cold until its item is lit, then flame and smoke under the fuse with the
// hiss, the creep to its depth along the watched axis, the countdown with its spark
// stop and burn-out, the tilt, and the hand-over test the fireworks poll.
#include "effects/FuseTest.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "effects/fitil.h"

namespace {

using Json = nlohmann::json;

// The nested Sparks system is there to show that igniting the fuse starts the flame's children as
// well as the flame.
const char* kFire = R"({"name": "FuseFire", "components": {"ParticleSystem": {"looping": true, "emissionRate": 20}},
  "children": [{"name": "Sparks", "components": {"ParticleSystem": {"looping": true, "emissionRate": 20}}}]})";
const char* kSmoke = R"({"name": "FuseSmoke", "components": {"ParticleSystem": {"looping": true, "emissionRate": 10}}})";

// With these defaults the fuse falls from y 0.5 to 0.3 at 0.1 a second, which takes two seconds,
// and only then counts down.
struct FuseCfg {
    // Chooses what is compared with depth: 0 waits for y to fall to it, 1 for y to rise to it, 2
    // for x to fall to it. Other values match no axis, so the fuse neither moves nor counts.
    int pipka = 0;
    eng::Vec3 pos{0.2f, 0.5f, 0.1f};
    eng::Vec3 euler{};
    eng::Vec3 speed{0, -0.1f, 0};
    float depth = 0.3f;
    // Left unset, the key is missing from the template, so the tests see the component's own
    // values: 3 for Wait and 2 for iskr_stop, as CountdownWithTheDefaults shows.
    std::optional<float> wait, iskr;  // the component's defaults unless set
    float randomang = 0;
    float fireangle = 0;
    bool fitStop = false;
};

Json vec(const eng::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Plain pointers into the world, which owns the objects. They are good until the item is
// destroyed.
struct Fuse {
    eng::SceneObject* item;
    Pyrotechnics* pyro;
    fitil* f;
    eng::AudioSource* audio() const { return f->getComponent<eng::AudioSource>(); }
    eng::Vec3 local() const { return f->transform().localPosition(); }
};

class FuseTest : public gt::GameTest {
protected:
    void SetUp() override {
        eng::loadTemplateText(w, kFire, "fuse_fire");
        eng::loadTemplateText(w, kSmoke, "fuse_smoke");
    }

    Fuse spawn(const FuseCfg& c) {
        Json fit = {{"fit_fire", "template:fuse_fire"}, {"fit_smoke", "template:fuse_smoke"},
                    {"fit_speed", vec(c.speed)},        {"fitil_depth", c.depth},
                    {"randomang", c.randomang},         {"pipka", c.pipka},
                    {"fireangle", c.fireangle},         {"fit_stop", c.fitStop}};
        if (c.wait) fit["Wait"] = *c.wait;
        if (c.iskr) fit["iskr_stop"] = *c.iskr;
        Json item = {{"name", "Item"},
                     {"components", {{"Pyrotechnics", Json::object()}}},
                     {"children",
                      {{{"name", "FIT"},
                        {"position", vec(c.pos)},
                        {"euler", vec(c.euler)},
                        {"components",
                         {{"fitil", fit}, {"AudioSource", {{"clip", "fuse_hiss"}, {"loop", true}, {"volume", 0.8}}}}}}}}};
        // Each spawn registers a template of its own, so the settings of one case cannot be mixed
        // up with those of an earlier one under the same name.
        std::string name = "fuse_item" + std::to_string(++made_);
        eng::SceneObject* o = w.instantiate(*eng::loadTemplateText(w, item.dump(), name));
        return {o, o->getComponent<Pyrotechnics>(), o->transform().find("FIT")->object().getComponent<fitil>()};
    }

    /// Lights the item and runs its first lit frame.
    void light(const Fuse& f, double dt) {
        // Sets the flag directly, with no camera or tap. For a fuse already at depth the frame
        // that follows also takes its dt off Wait.
        f.pyro->activ = true;
        frame(dt);
    }

private:
    int made_ = 0;
};

TEST_F(FuseTest, StaysColdWithoutATap) {
    Fuse f = spawn({});
    eng::Vec3 start = f.local();
    frames(180);
    EXPECT_EQ(f.f->transform().childCount(), 0);
    EXPECT_FALSE(f.f->fit);
    EXPECT_FALSE(f.f->fit_stop);
    EXPECT_FALSE(f.audio()->isPlaying());
    EXPECT_EQ(f.local(), start);
    EXPECT_EQ(f.f->Wait, 3);
    EXPECT_FALSE(fuseBurntOut(f.item->transform()));
}

TEST_F(FuseTest, IgnitionClonesFlameAndSmokeUnderTheFuseAndPlaysThem) {
    FuseCfg c;
    c.fireangle = 90;
    Fuse f = spawn(c);
    // Runs the start while the item is still cold, so the clones below can only come from being
    // lit.
    frame();
    light(f, gt::kFrame);

    eng::Transform& t = f.f->transform();
    ASSERT_EQ(t.childCount(), 2);
    eng::Transform* fire = t.getChild(0);
    eng::Transform* smoke = t.getChild(1);
    EXPECT_EQ(fire->object().name, "FuseFire");
    EXPECT_EQ(smoke->object().name, "FuseSmoke");
    EXPECT_FALSE(fire->object().isTemplate());
    EXPECT_EQ(fire->localPosition(), (eng::Vec3{0, 0.265f, 0}));
    EXPECT_EQ(smoke->localPosition(), (eng::Vec3{0, 0.3f, 0}));
    auto* firePs = fire->object().getComponent<eng::ParticleSystem>();
    EXPECT_EQ(f.f->fire.get(), firePs);
    EXPECT_EQ(f.f->smoke.get(), smoke->object().getComponent<eng::ParticleSystem>());
    // The angle is configured in degrees and stored in radians: 90 becomes about 1.5708.
    EXPECT_FLOAT_EQ(firePs->params.startRotation, 90 * 0.017453292f);
    EXPECT_EQ(w.findTemplate("fuse_fire")->getComponent<eng::ParticleSystem>()->params.startRotation, 0)
        << "the template keeps its own";
    EXPECT_TRUE(firePs->isPlaying());
    EXPECT_TRUE(fire->find("Sparks")->object().getComponent<eng::ParticleSystem>()->isPlaying());
    EXPECT_TRUE(f.f->smoke->isPlaying());
    EXPECT_TRUE(f.audio()->isPlaying());
    EXPECT_TRUE(f.f->fit);

    frames(30);
    EXPECT_EQ(t.childCount(), 2) << "ignition happens once";
    // After half a second of creeping the flame must still sit at its offset in the fuse's frame,
    // which holds only if it is a child and not a copy left at the ignition point.
    EXPECT_TRUE(gt::near(fire->position(), t.transformPoint({0, 0.265f, 0}))) << "the flame travels with the fuse";
}

TEST_F(FuseTest, CreepsAlongItsWatchedAxisAndCountsDownOnlyAtDepth) {
    struct Case {
        const char* name;
        FuseCfg cfg;
        int axis;
        bool below;  // the depth is reached going down the axis
    };
    auto cfg = [](int pipka, eng::Vec3 pos, eng::Vec3 speed, float depth, eng::Vec3 euler = {}) {
        FuseCfg c;
        c.pipka = pipka, c.pos = pos, c.speed = speed, c.depth = depth, c.euler = euler;
        return c;
    };
    // The steps are 0.01 at this dt, and 0.335 lies between the positions 0.34 and 0.33, so
    // rounding cannot move the crossing to another frame. The turned fuse climbs although its
    // speed is negative, because its own y axis points down.
    const Case cases[] = {
        {"0: y falls", cfg(0, {0.2f, 0.5f, 0.1f}, {0, -0.1f, 0}, 0.335f), 1, true},
        {"1: y rises", cfg(1, {0.2f, 0.1f, 0.1f}, {0, 0.1f, 0}, 0.265f), 1, false},
        {"2: x falls", cfg(2, {0.5f, 0.2f, 0.1f}, {-0.1f, 0, 0}, 0.335f), 0, true},
        {"1: turned over, own -y is up", cfg(1, {0, 0.6f, 0}, {0, -0.09f, 0}, 0.78f, {0, 0, 180}), 1, false},
        {"0: leaning, own axes", cfg(0, {0, 0.5f, 0}, {0, -0.1f, 0}, 0.3f, {30, 0, 0}), 1, true},
    };
    const double dt = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fuse f = spawn(c.cfg);
        f.pyro->activ = true;
        // Reaching the depth exactly counts as being there, in both directions.
        auto atDepth = [&](const eng::Vec3& p) { return c.below ? p[c.axis] <= c.cfg.depth : p[c.axis] >= c.cfg.depth; };
        // Speed is given in the fuse's own axes while the position is in its parent's, hence the
        // turn. Leaning by 30 degrees, a step of 0.01 lowers y by only about 0.00866.
        eng::Quat rot = eng::Quat::euler(c.cfg.euler);
        int moving = 0, crossing = 0;
        for (int i = 0; i < 200 && !f.f->fit_stop; ++i) {
            eng::Vec3 before = f.local();
            float waitBefore = f.f->Wait;
            frame(dt);
            // Already at depth when the frame began: the fuse must stand still and only the clock
            // may run.
            if (atDepth(before)) {
                EXPECT_EQ(f.local(), before) << "frame " << i;
                EXPECT_FLOAT_EQ(f.f->Wait, waitBefore - float(dt)) << "frame " << i;
                continue;
            }
            ++moving;
            EXPECT_TRUE(gt::near(f.local(), before + rot * (c.cfg.speed * float(dt)), 1e-5f)) << "frame " << i;
            // The depth is tested after the move, so the frame that arrives both moves and takes
            // its dt off Wait.
            if (atDepth(f.local())) {
                ++crossing;
                EXPECT_FLOAT_EQ(f.f->Wait, waitBefore - float(dt)) << "the crossing frame counts down too";
            } else {
                EXPECT_EQ(f.f->Wait, waitBefore) << "frame " << i;
            }
        }
        // Confirms that the loop went through both the creeping and the crossing branch; otherwise
        // its checks could pass without having run.
        EXPECT_GT(moving, 1);
        EXPECT_EQ(crossing, 1);
        EXPECT_TRUE(f.f->fit_stop);
    }
}

TEST_F(FuseTest, AFuseAlreadyAtDepthStaysAndCountsDownAtOnce) {
    struct Case {
        int pipka;
        eng::Vec3 pos;
    };
    // For each axis one position is past the depth of 0.3 and one is exactly on it.
    const Case cases[] = {{0, {0, 0.2f, 0}}, {0, {0, 0.3f, 0}}, {1, {0, 0.4f, 0}},
                          {1, {0, 0.3f, 0}}, {2, {0.1f, 0.9f, 0}}, {2, {0.3f, 0.9f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pipka " + std::to_string(c.pipka) + " at " + std::to_string(c.pos.x) + ", " + std::to_string(c.pos.y));
        FuseCfg cfg;
        // The speed is non-zero on all three axes, so even a single unwanted step would show in
        // the position.
        cfg.pipka = c.pipka, cfg.pos = c.pos, cfg.speed = {-0.1f, 0.1f, -0.1f};
        Fuse f = spawn(cfg);
        light(f, 0.1);
        EXPECT_EQ(f.local(), c.pos);
        EXPECT_FLOAT_EQ(f.f->Wait, 2.9f);
    }
}

TEST_F(FuseTest, AnUnknownPipkaIgnitesButNeverBurnsDown) {
    for (int pipka : {3, -1}) {
        SCOPED_TRACE(pipka);
        FuseCfg cfg;
        // At y 0.1 a fuse with pipka 0 would count down at once, so the untouched clock is due to
        // the unknown value and not to the place.
        cfg.pipka = pipka, cfg.pos = {0, 0.1f, 0};
        Fuse f = spawn(cfg);
        light(f, gt::kFrame);
        // Ten seconds, well past the three that Wait would need.
        frames(600);
        EXPECT_TRUE(f.f->fit);
        EXPECT_TRUE(f.f->fire->isPlaying());
        EXPECT_TRUE(f.audio()->isPlaying());
        EXPECT_EQ(f.local(), cfg.pos);
        EXPECT_EQ(f.f->Wait, 3);
        EXPECT_FALSE(f.f->fit_stop);
    }
}

TEST_F(FuseTest, CountdownWithTheDefaults) {
    // At depth from the start, quarter-second frames: flame and full hiss while Wait
    // is 2 or more, smoke and a half-volume hiss at pitch 1.5 below 2, out at 0.
    FuseCfg cfg;
    cfg.pos = {0, 0.1f, 0};
    Fuse f = spawn(cfg);
    f.pyro->activ = true;
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        frame(0.25);
        // Wait is 3 - 0.25 * n. After frame 4 it is exactly 2, which is not yet below the limit;
        // frame 5 makes it 1.75, and frame 12 brings it to 0. Quarters are exact in floating
        // point, so the borders are sharp.
        bool smoulder = n >= 5, out = n >= 12;
        EXPECT_EQ(f.f->zal, smoulder);
        EXPECT_EQ(f.f->fit_stop, out);
        EXPECT_EQ(fuseBurntOut(f.item->transform()), out);
        EXPECT_EQ(f.f->fire->isPlaying(), !smoulder);
        EXPECT_EQ(f.f->smoke->isPlaying(), !out);
        EXPECT_EQ(f.audio()->isPlaying(), !out);
        // Smouldering halves the template's 0.8, but burning out sets the volume to 1 and does not
        // go back to 0.8.
        EXPECT_FLOAT_EQ(f.audio()->volume, out ? 1 : smoulder ? 0.4f : 0.8f);
        EXPECT_FLOAT_EQ(f.audio()->pitch, out || !smoulder ? 1 : 1.5f);
    }
}

TEST_F(FuseTest, SparksStopInTheFirstCountdownFrameWhenIskrStopIsNotBelowWait) {
    struct Case {
        float wait, iskr;
        eng::Vec3 pos;  // y above the depth 0.3 creeps first
    };
    // In these cases Wait is at or below iskr_stop from the start. The last one begins above its
    // depth and shows that the sparks go on through the creep and stop only when the clock first
    // moves.
    const Case cases[] = {{2, 2, {0, 0.1f, 0}}, {1, 2, {0, 0.1f, 0}}, {3, 5, {0, 0.1f, 0}}, {1, 2, {0, 0.5f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Wait " + std::to_string(c.wait) + ", iskr_stop " + std::to_string(c.iskr) + ", y " +
                     std::to_string(c.pos.y));
        FuseCfg cfg;
        cfg.wait = c.wait, cfg.iskr = c.iskr, cfg.pos = c.pos;
        Fuse f = spawn(cfg);
        f.pyro->activ = true;
        // Exact comparison is right here, as Wait is not written before the countdown. The
        // creeping case takes about 20 of these frames.
        for (int i = 0; i < 100 && f.f->Wait == c.wait; ++i) {
            EXPECT_FALSE(f.f->zal) << "nothing changes before the countdown";
            frame(0.1);
        }
        ASSERT_LT(f.f->Wait, c.wait) << "the countdown never began";
        EXPECT_TRUE(f.f->zal);
        EXPECT_FALSE(f.f->fire->isPlaying());
        EXPECT_TRUE(f.f->smoke->isPlaying());
        EXPECT_TRUE(f.audio()->isPlaying());
        EXPECT_FLOAT_EQ(f.audio()->volume, 0.4f);
        EXPECT_FLOAT_EQ(f.audio()->pitch, 1.5f);
        EXPECT_FALSE(f.f->fit_stop);
    }
}

TEST_F(FuseTest, OneFrameThroughBothThresholdsEndsRestored) {
    // 3.0 lands on 0 exactly and 3.5 overshoots to -0.5.
    for (double dt : {3.0, 3.5}) {
        SCOPED_TRACE(dt);
        FuseCfg cfg;
        cfg.pos = {0, 0.1f, 0};
        Fuse f = spawn(cfg);
        light(f, dt);
        // Both steps must run in this one frame, smouldering first. In the other order the halved
        // volume and the raised pitch would be left on the source.
        EXPECT_TRUE(f.f->zal);
        EXPECT_TRUE(f.f->fit_stop);
        EXPECT_FALSE(f.f->fire->isPlaying());
        EXPECT_FALSE(f.f->smoke->isPlaying());
        EXPECT_FALSE(f.audio()->isPlaying());
        EXPECT_EQ(f.audio()->volume, 1) << "not the halved 0.4, nor the template's 0.8";
        EXPECT_EQ(f.audio()->pitch, 1);
    }
}

TEST_F(FuseTest, APresetFitStopHandsOverAtOnceAndTheSmokeNeverStops) {
    FuseCfg cfg;
    // The flag is set before anything has burnt, and Wait is short enough to run out during the
    // test.
    cfg.fitStop = true, cfg.wait = 0.5f, cfg.pos = {0, 0.1f, 0};
    Fuse f = spawn(cfg);
    frame();
    EXPECT_TRUE(fuseBurntOut(f.item->transform())) << "no tap needed";
    light(f, gt::kFrame);
    // Two seconds take Wait from 0.5 to about -1.5. The burn-out step runs only while fit_stop is
    // still false, so smoke and hiss stay in their smouldering state.
    frames(120);
    EXPECT_TRUE(f.f->zal);
    EXPECT_LT(f.f->Wait, 0);
    EXPECT_TRUE(f.f->smoke->isPlaying());
    EXPECT_TRUE(f.audio()->isPlaying());
    EXPECT_FLOAT_EQ(f.audio()->volume, 0.4f);
    EXPECT_FLOAT_EQ(f.audio()->pitch, 1.5f);
}

TEST_F(FuseTest, TiltIsDrawnXThenZWithinRandomangAndNeverAboutY) {
    for (float bound : {4.0f, 10.0f, 0.0f}) {
        float largest = 0;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE("randomang " + std::to_string(bound) + ", seed " + std::to_string(seed));
            FuseCfg cfg;
            cfg.randomang = bound, cfg.euler = {0, 0, 180};
            Fuse f = spawn(cfg);
            // Reseeded after the spawn, so the two draws made in the first frame are the first
            // from this seed.
            eng::random().reseed(seed);
            frame();
            eng::Random r(seed);
            // Declarators are initialised from left to right, so ax surely takes the first draw.
            // As two arguments of one call their order would not be fixed.
            float ax = r.range(-bound, bound), az = r.range(-bound, bound);
            EXPECT_EQ(f.f->anglex, ax);
            EXPECT_EQ(f.f->anglez, az);
            EXPECT_LE(std::fabs(ax), bound);
            EXPECT_LE(std::fabs(az), bound);
            // The tilt is multiplied on the right, which turns the fuse about its own axes after
            // its built-in half turn.
            eng::Quat want = eng::Quat::euler(0, 0, 180) * eng::Quat::euler(ax, 0, az);
            EXPECT_LT(gt::angleDiff(f.f->transform().localRotation(), want), 0.01f) << "a turn in the fuse's own axes";
            largest = std::max({largest, std::fabs(ax), std::fabs(az)});
            w.destroyImmediate(f.item);
        }
        if (bound > 0) {
            // The bounds above would also accept a tilt that hardly moves. Among 120 draws at
            // least one has to go beyond 80% of the range.
            EXPECT_GT(largest, bound * 0.8f);
        }
    }
}

TEST_F(FuseTest, HandOverReadsOnlyTheDirectChildNamedFit) {
    // Builds the hierarchy by hand and runs no frame, so the flag is read just as it was set.
    // Other is added first, so FIT is not the first child and has to be found by its name.
    auto make = [&](const char* childName, bool withFitil, bool burnt, bool nested) {
        eng::SceneObject* root = w.createObject("Root");
        eng::SceneObject* parent = nested ? w.createObject("Body", root) : root;
        w.createObject("Other", parent);
        eng::SceneObject* c = w.createObject(childName, parent);
        if (withFitil) c->addComponent<fitil>()->fit_stop = burnt;
        return root;
    };
    struct Case {
        const char* name;
        const char* child;
        // burnt has no effect when withFitil is false, as there is no component to carry it.
        bool withFitil, burnt, nested, expect;
    };
    const Case cases[] = {
        {"burnt", "FIT", true, true, false, true},     {"burning", "FIT", true, false, false, false},
        {"no fitil", "FIT", false, true, false, false}, {"other name", "Fuse", true, true, false, false},
        {"grandchild", "FIT", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fuseBurntOut(make(c.child, c.withFitil, c.burnt, c.nested)->transform()), c.expect);
    }
    // An item without children must give false and not fail on the missing FIT.
    EXPECT_FALSE(fuseBurntOut(w.createObject("Lonely")->transform()));
}

}  // namespace
