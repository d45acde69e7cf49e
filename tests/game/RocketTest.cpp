// The rocket: its trail, tilt, wind and flight time at start, the wait for its fuse,
// the launch, the per-frame climb, wobble and drift, and the burst in the frame the
// flight time runs out, after which nothing moves again.
#include "effects/rocket.h"

#include <nlohmann/json.hpp>
#include <set>

#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "effects/FuseTest.h"
#include "effects/fitil.h"

namespace {

using Json = nlohmann::json;
using Names = std::set<std::string>;

// Builds rockets from small JSON templates and checks them against values worked out beside the
// component. The fixture loads the trail, burst and smoke under the keys that the rocket's fields
// name, and spawn then makes a rocket whose fuse is already spent, so one frame both starts and
// launches it. The start and waiting tests use the asset template instead, where the fuse still
// has to burn. Draws are checked by copying the seeded sequence, or by collecting the clips chosen
// over many seeds. Fixed flight times let the later tests place the burst in a known frame.
const char* kTrail = R"({"name": "Trail", "components": {"ParticleSystem": {"looping": true, "emissionRate": 30,
    "startColor": ["#ffffff"]}},
  "children": [{"name": "Flame", "components": {"ParticleSystem": {"looping": true, "emissionRate": 30,
    "startColor": ["#00ff00"]}}}]})";
// Looping keeps the burst playing however late a test looks at it, and the tag lets a test find
// and clear it between cases.
const char* kBoom = R"({"name": "Boom", "tag": "Exp", "components": {"ParticleSystem": {"looping": true, "emissionRate": 30}}})";
const char* kSmoke = R"({"name": "BSmoke", "tag": "Exp", "components": {"ParticleSystem": {"looping": true, "emissionRate": 5}}})";

// Equal lifeMin and lifeMax fix the flight time, which tests use to choose the burst frame. With
// tresk left empty the burst sound comes from boom.
struct RocketCfg {
    float speed = 2, maxSpeed = 16, forward = 0.3f;
    float veterMin = -6, veterMax = 6;
    float lifeMin = 1.9f, lifeMax = 2.3f;
    std::vector<std::string> vzlet{"whistle1", "whistle2", "whistle3"};
    std::vector<std::string> boom{"bang1", "bang2"};
    std::vector<std::string> tresk{};
};

class RocketTest : public gt::GameTest {
protected:
    // The templates must be in the world before spawn is used, since a rocket refers to them by
    // key.
    void SetUp() override {
        eng::loadTemplateText(w, kTrail, "trail");
        eng::loadTemplateText(w, kBoom, "boom");
        eng::loadTemplateText(w, kSmoke, "bsmoke");
    }

    /// A rocket whose fuse was burnt out on the template, so it flies from its first frame.
    rocket* spawn(const RocketCfg& c, eng::Vec3 at = {3, 1, 2}) {
        Json r = {{"speed", c.speed},       {"max_speed", c.maxSpeed},  {"forward", c.forward},
                  {"veterMin", c.veterMin}, {"veterMax", c.veterMax},   {"LifeTimeMin", c.lifeMin},
                  {"LifeTimeMax", c.lifeMax}, {"fire", "template:trail"}, {"boom", "template:boom"},
                  {"smoke", "template:bsmoke"}, {"VzletSound", c.vzlet},  {"BoomSound", c.boom},
                  {"TreskSound", c.tresk},  {"pos", {0, 0.5, 0}},       {"FIRE_COLOR", {"#ffd27a", "#ff3b1f"}}};
        // The order of the children matters: the rocket takes its audio source from its first
        // child, so Sound has to stay ahead of FIT.
        Json item = {{"name", "Rocket"},
                     {"components", {{"Pyrotechnics", Json::object()}, {"rocket", r}}},
                     {"children",
                      {{{"name", "Sound"}, {"components", {{"AudioSource", Json::object()}}}},
                       {{"name", "FIT"}, {"components", {{"fitil", {{"fit_stop", true}, {"randomang", 0}}}}}}}}};
        // The counter gives each spawned rocket a template key of its own, so configurations
        // within one test do not collide.
        eng::SceneObject* t = eng::loadTemplateText(w, item.dump(), "rocket" + std::to_string(++made_));
        eng::SceneObject* o = w.instantiate(*t);
        // Set before the first frame, so that the flight, or a burst without one, begins at the
        // chosen place.
        o->transform().setPosition(at);
        return o->getComponent<rocket>();
    }

    static eng::AudioSource* sound(rocket* r) { return r->transform().find("Sound")->object().getComponent<eng::AudioSource>(); }
    // The flame is the first child of the trail. The trail is made when the rocket starts, so this
    // needs a frame to have run after spawn.
    static eng::ParticleSystem* flame(rocket* r) {
        return r->fire2->transform().getChild(0)->object().getComponent<eng::ParticleSystem>();
    }
    // Looks at roots alone, so finding a burst here also shows that it does not hang under the
    // rocket.
    std::vector<eng::SceneObject*> rootsNamed(const std::string& name) {
        std::vector<eng::SceneObject*> out;
        for (eng::SceneObject* o : w.roots())
            if (o->name == name) out.push_back(o);
        return out;
    }

private:
    int made_ = 0;
};

TEST_F(RocketTest, StartMakesTheTrailAndDrawsTiltWindAndFlightTime) {
    loadAssetTemplates();
    eng::SceneObject* tmpl = w.findTemplate("rocket_red");
    ASSERT_NE(tmpl, nullptr);
    // The expected ranges are read from the template itself, so the test follows a change of the
    // asset's numbers.
    const rocket& cfg = *tmpl->getComponent<rocket>();
    // Copied before a rocket has started. The comparison at the end shows that colouring a
    // rocket's trail left the shared template as it was.
    eng::Gradient trailColour = w.findTemplate("fx_rocket_trail")->getComponent<eng::ParticleSystem>()->params.startColor;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::SceneObject* o = w.instantiate(*tmpl);
        auto* r = o->getComponent<rocket>();
        eng::random().reseed(seed);
        frame();

        // The rocket's start runs before its fuse's, so it takes the first draws.
        eng::Random d(seed);
        // The sequence is three tilts, two winds and then the flight time. An extra draw put among
        // them would shift the ones after it and fail the exact comparisons.
        float tx = d.range(-4.0f, 4.0f), ty = d.range(-30.0f, 30.0f), tz = d.range(-4.0f, 4.0f);
        float wx = d.range(cfg.veterMin, cfg.veterMax), wz = d.range(cfg.veterMin, cfg.veterMax);
        float life = d.range(cfg.LifeTimeMin, cfg.LifeTimeMax);
        EXPECT_LT(gt::angleDiff(o->transform().rotation(), eng::Quat::euler(tx, ty, tz)), 0.01f);
        // The y angle keeps its tilt because no wind is drawn for it, whereas anglex and anglez
        // are overwritten once the tilt has been applied to the transform.
        EXPECT_EQ(r->angley, ty);
        EXPECT_EQ(r->anglex, wx) << "the wind replaces the tilt";
        EXPECT_EQ(r->anglez, wz);
        EXPECT_EQ(r->LifeTime, life);
        EXPECT_GE(r->LifeTime, cfg.LifeTimeMin);
        EXPECT_LE(r->LifeTime, cfg.LifeTimeMax);

        ASSERT_NE(r->fire2.get(), nullptr);
        eng::Transform& trail = r->fire2->transform();
        EXPECT_EQ(trail.parent(), &o->transform());
        EXPECT_EQ(trail.localPosition(), cfg.pos);
        EXPECT_EQ(r->fire2->params.startColor, cfg.FIRE_COLOR);
        EXPECT_EQ(flame(r)->params.startColor, cfg.FIRE_COLOR);
        EXPECT_FALSE(r->fire2->isPlaying()) << "waiting: the trail exists but does not burn";
        EXPECT_EQ(r->audio.get(), o->transform().getChild(0)->object().getComponent<eng::AudioSource>());
        EXPECT_FALSE(r->start_);
        EXPECT_FALSE(r->stop);
        w.destroyImmediate(o);
    }
    EXPECT_EQ(w.findTemplate("fx_rocket_trail")->getComponent<eng::ParticleSystem>()->params.startColor, trailColour);
}

TEST_F(RocketTest, WaitsForItsFuse) {
    loadAssetTemplates();
    eng::SceneObject* o = w.instantiate(*w.findTemplate("rocket_red"));
    auto* r = o->getComponent<rocket>();
    auto* fuse = o->transform().find("FIT")->object().getComponent<fitil>();
    frame();
    eng::Vec3 pos = o->transform().position();
    eng::Quat rot = o->transform().rotation();
    float life = r->LifeTime, speed = r->speed;
    // Compared exactly afterwards: even one flight frame would raise the speed, shorten the flight
    // time and move the rocket.
    frames(300);
    EXPECT_EQ(o->transform().position(), pos);
    EXPECT_EQ(o->transform().rotation(), rot);
    EXPECT_EQ(r->LifeTime, life);
    EXPECT_EQ(r->speed, speed);
    EXPECT_FALSE(r->start_);
    EXPECT_FALSE(r->audio->isPlaying());

    // Sets directly the flag that a tap sets, so the fuse lights without any input or camera.
    o->getComponent<Pyrotechnics>()->activ = true;
    int burntAt = -1, launchedAt = -1;
    for (int i = 0; i < 60 * 8 && launchedAt < 0; ++i) {
        frame();
        if (fuse->fit_stop && burntAt < 0) burntAt = i;
        if (r->start_) launchedAt = i;
        // Checked after the frame, so the frame in which the fuse burns out is left out: the
        // rocket may already launch in it.
        if (!fuse->fit_stop) {
            EXPECT_EQ(o->transform().position(), pos) << "frame " << i;
            EXPECT_EQ(r->LifeTime, life) << "frame " << i;
        }
    }
    ASSERT_GE(burntAt, 0);
    // The gap is 0 when the rocket updates after its fuse in the same frame, and 1 when it sees
    // the finished fuse a frame later.
    EXPECT_LE(launchedAt - burntAt, 1) << "the launch follows the hand-over at once";
}

TEST_F(RocketTest, LaunchPlaysTheTrailAndAWhistleFromTheFirstThree) {
    RocketCfg c;
    // The last two names are bait: a draw over the whole list would bring bang1 or crackle into
    // the set and fail the comparison at the end.
    c.vzlet = {"whistle1", "whistle2", "whistle3", "bang1", "crackle"};
    Names seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::random().reseed(seed);
        rocket* r = spawn(c);
        frame();
        EXPECT_TRUE(r->start_);
        EXPECT_FALSE(r->getComponent<Pyrotechnics>()->activ) << "a burnt-out fuse needs no tap";
        EXPECT_TRUE(r->fire2->isPlaying());
        EXPECT_TRUE(flame(r)->isPlaying());
        eng::AudioSource* a = sound(r);
        EXPECT_TRUE(a->isPlaying());
        ASSERT_NE(a->clip, nullptr);
        seen.insert(a->clip->name);
        // These three values are applied at launch. A rocket that bursts without launching keeps 0
        // for the blend and 500 for the far distance, as the last test shows.
        EXPECT_EQ(a->spatialBlend, 0.5f);
        EXPECT_EQ(a->minDistance, 10);
        EXPECT_EQ(a->maxDistance, 350);
        w.destroyImmediate(&r->object());
    }
    EXPECT_EQ(seen, (Names{"whistle1", "whistle2", "whistle3"}));
}

TEST_F(RocketTest, ClimbsWobblesAndDriftsFrameByFrame) {
    struct Case {
        const char* name;
        float speed, maxSpeed, forward;
        double dt;
    };
    // The speed gains forward once per frame while it is below the maximum, with no clamping. From
    // 2 it passes 16 after 47 steps of 0.3, at about 16.1, and stays there; 15.9 becomes 16.2 and
    // stays; 16 and 20 do not change. The half-rate case shows that the gain does not depend on
    // the frame's length.
    const Case cases[] = {
        {"accelerates", 2, 16, 0.3f, 1.0 / 60},
        {"same per frame at half the frame rate", 2, 16, 0.3f, 1.0 / 30},
        {"already above", 20, 16, 0.3f, 1.0 / 60},
        {"exactly at", 16, 16, 0.3f, 1.0 / 60},
        {"a step that overshoots", 15.9f, 16, 0.3f, 1.0 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RocketCfg cfg;
        cfg.speed = c.speed, cfg.maxSpeed = c.maxSpeed, cfg.forward = c.forward;
        // The longest case lasts 3 seconds, 90 frames of a thirtieth, so a flight time of 100
        // keeps the burst out of this test.
        cfg.lifeMin = cfg.lifeMax = 100;
        rocket* r = spawn(cfg);
        eng::Transform& t = r->transform();
        for (int i = 0; i < 90; ++i) {
            eng::Vec3 p0 = t.position();
            eng::Quat q0 = t.rotation();
            float s0 = r->speed;
            frame(c.dt);
            float s1 = s0 < c.maxSpeed ? s0 + c.forward : s0;
            ASSERT_FLOAT_EQ(r->speed, s1) << "frame " << i;
            ASSERT_LE(r->speed, std::max(c.speed, c.maxSpeed + c.forward));
            if (i == 0) continue;  // the first frame also runs the start-up tilt
            float dt = float(c.dt);
            // The move uses the speed already raised in this frame but the rotation from before
            // its turn. Turning first would bend the path by a frame's wobble.
            EXPECT_TRUE(gt::near(t.position(), p0 + q0 * eng::Vec3{0, s1 * dt, 0}, 1e-3f)) << "frame " << i;
            EXPECT_GT(t.position().y, p0.y) << "frame " << i;

            // The wobble swings linearly between +1.2 and -1.2 every 0.4 s of game time.
            double m = std::fmod(w.clock().time, 0.4);
            // A triangle wave: 0 s gives (0.1 - 0) * 12 = 1.2, 0.1 s gives 0, 0.2 s gives -1.2,
            // and 0.3 s is folded back to 0.1 and gives 0 again.
            float want = float((0.1 - (m <= 0.2 ? m : 0.4 - m)) * 12);
            EXPECT_NEAR(r->angle, want, 1e-3f) << "frame " << i;
            EXPECT_LE(std::fabs(r->angle), 1.2f + 1e-5f);
            // The wobble is added whole in each frame, while the wind is scaled by the frame's
            // length and so acts in degrees per second. Nothing turns about the rocket's own y
            // axis.
            eng::Quat q1 = q0 * eng::Quat::euler(r->angle + r->anglex * dt, 0, r->angle + r->anglez * dt);
            EXPECT_LT(gt::angleDiff(t.rotation(), q1), 0.01f) << "frame " << i;
        }
        EXPECT_FALSE(r->stop);
        w.destroyImmediate(&r->object());
    }
}

TEST_F(RocketTest, BurstsInTheFrameItsFlightTimeRunsOut) {
    RocketCfg cfg;
    cfg.lifeMin = cfg.lifeMax = 0.5f;
    rocket* r = spawn(cfg);
    eng::Transform& t = r->transform();
    // An eighth of a second is exact in binary, so 0.5 less four steps is exactly 0 and the burst
    // falls in the fourth frame. A step such as 0.1 would leave a rounding error in the flight
    // time.
    const double dt = 0.125;  // four exact frames of flight
    for (int i = 0; i < 3; ++i) {
        frame(dt);
        EXPECT_TRUE(rootsNamed("Boom").empty());
        EXPECT_FALSE(r->stop);
    }
    eng::Vec3 p0 = t.position();
    eng::Quat q0 = t.rotation();
    frame(dt);
    ASSERT_TRUE(r->stop);
    EXPECT_LE(r->LifeTime, 0);

    eng::Vec3 burstAt = p0 + q0 * eng::Vec3{0, r->speed * float(dt), 0};
    // Read after the frame, which works because the rocket keeps the rotation it burst with. The
    // burst takes these angles with 90 degrees off x, while the smoke stays unrotated.
    eng::Vec3 e = t.eulerAngles();
    auto booms = rootsNamed("Boom");
    auto smokes = rootsNamed("BSmoke");
    ASSERT_EQ(booms.size(), 1u);
    ASSERT_EQ(smokes.size(), 1u);
    EXPECT_TRUE(gt::near(booms[0]->transform().position(), burstAt, 1e-3f)) << "after this frame's movement";
    EXPECT_LT(gt::angleDiff(booms[0]->transform().rotation(), eng::Quat::euler(e.x - 90, e.y, e.z)), 0.01f);
    EXPECT_TRUE(gt::near(smokes[0]->transform().position(), burstAt, 1e-3f));
    EXPECT_EQ(smokes[0]->transform().rotation(), eng::Quat::identity());
    EXPECT_EQ(booms[0]->tag, "Exp");
    EXPECT_TRUE(booms[0]->getComponent<eng::ParticleSystem>()->isPlaying());
    EXPECT_TRUE(smokes[0]->getComponent<eng::ParticleSystem>()->isPlaying());

    EXPECT_FALSE(r->fire2->isPlaying());
    EXPECT_FALSE(flame(r)->isPlaying());
    EXPECT_EQ(t.position(), (eng::Vec3{0, -2, 0}));
    // The trail is still a child, so it moves with the rocket and keeps its offset of 0.5 along
    // the rocket's own y axis.
    EXPECT_TRUE(gt::near(r->fire2->transform().position(), t.transformPoint({0, 0.5f, 0}))) << "the trail goes along";
    eng::AudioSource* a = sound(r);
    EXPECT_TRUE(a->isPlaying());
    ASSERT_NE(a->clip, nullptr);
    EXPECT_TRUE(Names({"bang1", "bang2"}).count(a->clip->name)) << a->clip->name;
    EXPECT_EQ(a->spatialBlend, 0.5f) << "still the launch settings";
    EXPECT_EQ(a->minDistance, 10);
    EXPECT_EQ(a->maxDistance, 350);

    // Spent: nothing moves, draws or bursts again.
    eng::Quat q = t.rotation();
    float speed = r->speed, life = r->LifeTime;
    // Holding the clip lets the check below notice another sound being chosen; the object counts
    // then cover a second burst.
    eng::ClipPtr clip = a->clip;
    frames(120);
    EXPECT_EQ(t.position(), (eng::Vec3{0, -2, 0}));
    EXPECT_EQ(t.rotation(), q);
    EXPECT_EQ(r->speed, speed);
    EXPECT_EQ(r->LifeTime, life);
    EXPECT_EQ(a->clip, clip);
    EXPECT_EQ(rootsNamed("Boom").size(), 1u);
    EXPECT_EQ(rootsNamed("BSmoke").size(), 1u);
}

TEST_F(RocketTest, BurstSoundComesFromTreskWheneverItHasAClip) {
    struct Case {
        std::vector<std::string> tresk, boom;
        Names expect;
    };
    // Tresk replaces boom rather than joining it: with one clip in tresk, neither bang may turn up
    // over 30 seeds. The first case shows the fallback when tresk is empty.
    const Case cases[] = {
        {{}, {"bang1", "bang2"}, {"bang1", "bang2"}},
        {{"crackle"}, {"bang1", "bang2"}, {"crackle"}},
        {{"crackle", "report"}, {"bang1"}, {"crackle", "report"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.expect.begin());
        RocketCfg cfg;
        // Shorter than the single frame of 0.125 played below, so the flight time drops to about
        // -0.025 and the rocket bursts at once.
        cfg.lifeMin = cfg.lifeMax = 0.1f;
        cfg.tresk = c.tresk, cfg.boom = c.boom;
        Names seen;
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            eng::random().reseed(seed);
            rocket* r = spawn(cfg);
            frame(0.125);
            ASSERT_TRUE(r->stop);
            seen.insert(sound(r)->clip->name);
            w.destroyImmediate(&r->object());
        }
        EXPECT_EQ(seen, c.expect);
    }
}

TEST_F(RocketTest, AFlightTimeDrawnAtOrBelowZeroBurstsWithoutALaunch) {
    // The upper ends are 0 or less, so no draw can be positive. The range from 0 to 0 covers the
    // boundary: exactly zero already counts as run out.
    for (auto [lo, hi] : {std::pair{-1.0f, 0.0f}, {-2.0f, -1.0f}, {0.0f, 0.0f}}) {
        SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
        RocketCfg cfg;
        cfg.lifeMin = lo, cfg.lifeMax = hi;
        rocket* r = spawn(cfg, {3, 1, 2});
        frame();
        EXPECT_TRUE(r->stop);
        EXPECT_FALSE(r->start_);
        // One flight frame would have raised the speed from 2 to 2.3, so an unchanged speed shows
        // that the flight step was skipped.
        EXPECT_EQ(r->speed, cfg.speed) << "no flight frame";
        auto booms = rootsNamed("Boom");
        ASSERT_EQ(booms.size(), 1u);
        // The burst sits where the rocket was spawned, so its place was taken before the rocket
        // was moved to its resting place.
        EXPECT_TRUE(gt::near(booms[0]->transform().position(), {3, 1, 2}));
        EXPECT_EQ(r->transform().position(), (eng::Vec3{0, -2, 0}));
        eng::AudioSource* a = sound(r);
        EXPECT_TRUE(Names({"bang1", "bang2"}).count(a->clip->name));
        EXPECT_EQ(a->spatialBlend, 0) << "never launched, so the source keeps its own settings";
        EXPECT_EQ(a->maxDistance, 500);
        w.destroyImmediate(&r->object());
        // Clears the burst and smoke before the next range; left behind, they would make the count
        // of Boom roots 2 instead of 1. The search returns its own list, so destroying objects
        // does not disturb the loop.
        for (auto* o : w.findAllWithTag("Exp")) w.destroyImmediate(o);
    }
}

}  // namespace
