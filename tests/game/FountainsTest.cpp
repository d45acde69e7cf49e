// The ground effects that stay where they stand: smoke bomb, candle, confetti
// launcher and sparkler, on their real templates. Their tilts and upright first
// children, the smoke bomb's smoking time (also when drawn at 0 or below), the
// candle's one start after its fuse, the confetti's single shot in the frame of the
// tap, the sparkler's burn clock with its creeping sparks, scrolling stick material
// and fade, and each show played from the catalogue pick and a tap to its end.
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "core/PyrotechnicsController.h"
#include "core/Pyrotechnics.h"
#include "effects/BENGAL.h"
#include "effects/CONFETI.h"
#include "effects/FuseTest.h"
#include "effects/RIMSV.h"
#include "effects/SMOKE.h"
#include "effects/fitil.h"
#include "engine/render/RenderComponents.h"

namespace {

using Json = nlohmann::json;

// Only the files these fireworks need, so the tests do not hang on the rest of the folder.
const std::vector<std::string> kFiles = {
    "fx_fuse_fire", "fx_fuse_pop",      "fx_fuse_smoke", "fx_trail_gold",  "fx_trail_silver", "fx_crackle_candle",
    "fx_sparkler_fork", "fx_sparkler_streak", "smoke_bomb", "candle", "confetti", "sparkler", "candle_crackle",
    "smoke_violet"};

// The base class supplies the world w and the stepping and tapping helpers. The tests drive the
// components by their public fields, mostly by setting fit_stop or activ instead of playing the
// fuse or the tap.
class FountainsTest : public gt::GameTest {
protected:
    void SetUp() override {
        std::vector<std::string> files;
        for (const auto& f : kFiles) files.push_back(gt::kAssets + "/templates/" + f + ".json");
        eng::loadTemplateFiles(w, files);
    }
    // The template must be one that SetUp loaded, since the lookup is dereferenced unchecked. The
    // position is set before the first frame, so the components' start already finds the item in
    // place. The world keeps the object; the reference holds until it is destroyed.
    eng::SceneObject& spawn(const std::string& tmpl, eng::Vec3 at = {}) {
        eng::SceneObject* o = w.instantiate(*w.findTemplate(tmpl));
        o->transform().setPosition(at);
        return *o;
    }
    // Works only for items that have a direct path to a FIT child with a fitil on it, as each step
    // is dereferenced. The tests use it on the smoke bomb and the candle.
    static fitil& fuse(eng::SceneObject& o) { return *o.transform().find("FIT")->object().getComponent<fitil>(); }
    static Pyrotechnics& item(eng::SceneObject& o) { return *o.getComponent<Pyrotechnics>(); }
    /// A camera looking at the origin from the front, for taps.
    void addCamera() {
        eng::loadSceneText(w, R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.5, -8],
            "components": {"Camera": {}, "PhysicsRaycaster": {}}}]})",
                           "camera.json");
    }
};

TEST_F(FountainsTest, StartTiltsWithinEachRangeInTheOrderXYZAndKeepsTheFirstChildUpright) {
    struct Case {
        const char* tmpl;
        float x, y, z;  // largest tilt per axis; 0: no draw
        bool upright;
        // Reads the angles the component itself recorded. Candle and sparkler have no y tilt, so
        // their lambdas put 0 there.
        std::function<eng::Vec3(eng::SceneObject&)> drawn;
    };
    const Case cases[] = {
        {"smoke_bomb", 3, 30, 3, true,
         [](eng::SceneObject& o) { auto* s = o.getComponent<SMOKE>(); return eng::Vec3{s->anglex, s->angley, s->anglez}; }},
        {"candle", 2, 0, 2, true,
         [](eng::SceneObject& o) { auto* s = o.getComponent<RIMSV>(); return eng::Vec3{s->anglex, 0, s->anglez}; }},
        {"confetti", 3, 30, 3, true,
         [](eng::SceneObject& o) { auto* s = o.getComponent<CONFETI>(); return eng::Vec3{s->anglex, s->angley, s->anglez}; }},
        {"sparkler", 5, 0, 5, false,
         [](eng::SceneObject& o) { auto* s = o.getComponent<BENGAL>(); return eng::Vec3{s->anglex, 0, s->anglez}; }},
    };
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.tmpl) + ", seed " + std::to_string(seed));
            eng::SceneObject& o = spawn(c.tmpl);
            // Taken before the first frame, because start may turn the child to hold it upright.
            eng::Quat childLocal = o.transform().getChild(0)->localRotation();
            // Reseeding comes after the spawn and before the first frame, so the start's draws are
            // the first ones from this seed and the generator below can replay them.
            eng::random().reseed(seed);
            frame();

            // The firework's start runs before its fuse's, so it takes the first draws.
            eng::Random d(seed);
            eng::Vec3 want;
            // The draws are replayed in the order x, y, z. Where y is 0 no number is taken at all,
            // so z gets the second draw; drawing a dummy y would shift the results that follow.
            want.x = d.range(-c.x, c.x);
            if (c.y > 0) want.y = d.range(-c.y, c.y);
            want.z = d.range(-c.z, c.z);
            EXPECT_EQ(c.drawn(o), want);
            EXPECT_LT(gt::angleDiff(o.transform().rotation(), eng::Quat::euler(want)), 0.01);

            eng::Transform& first = *o.transform().getChild(0);
            // An upright child has no world rotation left, so it cancels its parent's tilt. The
            // sparkler's first child keeps its own local rotation and leans with the parent.
            eng::Quat firstWant = c.upright ? eng::Quat::identity() : o.transform().rotation() * childLocal;
            EXPECT_LT(gt::angleDiff(first.rotation(), firstWant), 0.01) << first.object().name;

            if (auto* s = o.getComponent<SMOKE>()) {
                // For the smoke bomb this is the fourth number from the seed, after the three tilt
                // angles, so it fails if the component draws its time earlier.
                EXPECT_EQ(s->LifeTime, d.range(s->LifeTimeMin, s->LifeTimeMax)) << "drawn after the tilt";
                EXPECT_EQ(s->audio.get(), o.transform().getChild(1)->object().getComponent<eng::AudioSource>());
                ASSERT_NE(s->audio.get(), nullptr);
            }
            // Removed at once, so that nothing of this item is left to take numbers from the next
            // seed.
            w.destroyImmediate(&o);
        }
    }
}

TEST_F(FountainsTest, SmokeBombSmokesForItsDrawnTimeOnceTheFuseHasBurntOut) {
    struct Case {
        const char* name;
        float lifeMin, lifeMax;
        int smokingFrames;  // lit frames until smoke and sound stop, the first included
    };
    // At 60 frames a second 0.505 s lasts 30.3 frames, so the clock passes 0 in the 31st. An even
    // 0.5 would sit right on a frame boundary, where float rounding picks the frame.
    const Case cases[] = {
        {"half a second", 0.505f, 0.505f, 31},
        {"drawn at 0: starts and stops in one frame", 0, 0, 1},
        {"drawn below 0", -2, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SceneObject& o = spawn("smoke_bomb");
        auto* s = o.getComponent<SMOKE>();
        // The range has to be set before the first frame, in which LifeTime is drawn; a later
        // change would have no effect on this bomb.
        s->LifeTimeMin = c.lifeMin, s->LifeTimeMax = c.lifeMax;
        frames(20);
        eng::AudioSource& a = *s->audio;
        eng::ParticleSystem& part = *s->part;
        float life = s->LifeTime;
        EXPECT_FALSE(s->boom) << "cold fuse";
        EXPECT_FALSE(a.isPlaying());
        EXPECT_EQ(a.clip, nullptr);
        EXPECT_FALSE(part.isPlaying());
        EXPECT_EQ(s->LifeTime, life);

        // Sets the flag a burnt-out fuse leaves behind, which skips the creep and the countdown.
        fuse(o).fit_stop = true;
        int lit = 0;
        float expected = life;
        // The cap of 600 frames ends the test with a failed count instead of a hang if the smoke
        // does not stop.
        while (!s->stop && lit < 600) {
            frame();
            ++lit;
            ASSERT_TRUE(s->boom);
            EXPECT_EQ(a.clip ? a.clip->name : "", "smoke_hiss");
            EXPECT_EQ(a.volume, s->volume);
            EXPECT_EQ(a.maxDistance, 61);
            // Mirrors the component's clock, which is lowered only while it is above 0. A life
            // drawn at -1.5 stays at -1.5 and the smoke stops in its first lit frame.
            if (expected > 0) expected -= float(gt::kFrame);
            EXPECT_NEAR(s->LifeTime, expected, 1e-5f) << "lit frame " << lit;
            // In the last lit frame smoke and sound have already been stopped, so playing is
            // checked only in the frames before it.
            if (!s->stop) {
                EXPECT_TRUE(a.isPlaying()) << "lit frame " << lit;
                EXPECT_TRUE(part.isPlaying()) << "lit frame " << lit;
            }
        }
        EXPECT_EQ(lit, c.smokingFrames);
        // In the one-frame cases the loop does not see the hiss playing. A voice number other than
        // 0 is the remaining proof that it was started.
        EXPECT_NE(a.voiceId(), 0u) << "the hiss was started before it stopped";
        EXPECT_FALSE(a.isPlaying());
        // Looks at the emission, not at the system as a whole, since puffs already released may
        // still be drifting.
        EXPECT_FALSE(part.sim().isEmitting());

        // Finished for good: nothing restarts, the clock stays.
        life = s->LifeTime;
        // A replay would give the source a new voice number, so an unchanged one shows that the
        // hiss was not started again.
        uint64_t voice = a.voiceId();
        frames(30);
        EXPECT_EQ(s->LifeTime, life);
        EXPECT_EQ(a.voiceId(), voice);
        EXPECT_FALSE(part.sim().isEmitting());
        w.destroyImmediate(&o);
    }
}

TEST_F(FountainsTest, CandleStartsItsEmitterOnceWhenTheFuseHasBurntOut) {
    eng::SceneObject& o = spawn("candle");
    auto* c = o.getComponent<RIMSV>();
    eng::ParticleSystem& zalp = *c->zalp;
    frames(30);
    EXPECT_FALSE(c->zalpa);
    EXPECT_FALSE(zalp.isPlaying());

    fuse(o).fit_stop = true;
    frame();
    EXPECT_TRUE(c->zalpa);
    EXPECT_TRUE(zalp.isPlaying());
    for (eng::ParticleSystem* layer : zalp.object().getComponentsInChildren<eng::ParticleSystem>(true))
        EXPECT_TRUE(layer->isPlaying()) << layer->object().name << " plays with its emitter";

    // Each shot flashes over the ground, and between shots the light sinks back.
    eng::Light& light = *zalp.object().transform().find("Light")->object().getComponent<eng::Light>();
    // Four seconds at one shot every 0.7 s make 5.7 shots, so 5 or 6 flashes fit, depending on
    // where the first one falls.
    int flashes = 0;
    float last = light.intensity;
    bool rising = false;
    for (int i = 0; i < 60 * 4; ++i) {
        frame();
        // A flash is a jump of more than 1 in a single frame. The rising flag keeps a climb spread
        // over several frames from being counted more than once.
        if (light.intensity > last + 1 && !rising) ++flashes;
        rising = light.intensity > last + 1;
        last = light.intensity;
    }
    EXPECT_GE(flashes, 5) << "a shot every 0.7 s";
    EXPECT_LE(flashes, 6);

    // The emitter decides how long it plays; once it is spent nothing starts it again.
    int f = 0;
    while (zalp.isPlaying() && f < 60 * 30) frame(), ++f;
    EXPECT_FALSE(zalp.isPlaying()) << "a candle burns out by itself";
    // fit_stop is still true here, so a candle that polled its fuse without remembering zalpa
    // would start over in these frames.
    frames(60);
    EXPECT_FALSE(zalp.isPlaying());
    EXPECT_FALSE(zalp.sim().isEmitting());
    EXPECT_TRUE(c->zalpa);
    EXPECT_EQ(light.intensity, 0) << "and its light with it";
}

TEST_F(FountainsTest, ConfettiFiresInTheFrameOfTheTapAndOnlyOnce) {
    addCamera();
    eng::SceneObject& o = spawn("confetti");
    // A third child would slide into index 1 if the launcher removed "the second child" twice.
    w.createObject("Spare", &o);
    auto* c = o.getComponent<CONFETI>();
    auto* audio = o.getComponent<eng::AudioSource>();
    // A Ref reads as null once its object is destroyed, which is what the checks after the shot
    // rely on. A raw pointer would dangle there.
    eng::Ref<eng::SceneObject> cap = &o.transform().getChild(1)->object();
    eng::Ref<eng::SceneObject> spare = &o.transform().getChild(2)->object();
    ASSERT_EQ(cap->name, "Cap");
    frames(20);
    EXPECT_FALSE(c->zalpa);
    EXPECT_FALSE(c->zalp->isPlaying());
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_NE(cap.get(), nullptr);

    // The press alone lights nothing; the release lights it, and no fuse stands between
    // that and the shot.
    w.input().setScreenSize(1280, 720);
    // The tap aims at the pixel over the middle of the item's collider, found through the main
    // camera, so addCamera must have run.
    eng::Vec3 sp = eng::Camera::main()->worldToScreenPoint(o.getComponent<eng::Collider>()->worldCenter());
    // Press and release are fed in separate frames, so the state between them can be checked.
    frame(gt::kFrame, [&](eng::InputState& in) {
        in.setMousePosition({sp.x, sp.y});
        in.mouseButton(0, true);
    });
    ASSERT_FALSE(item(o).activ);
    EXPECT_FALSE(c->zalpa);
    frame(gt::kFrame, [](eng::InputState& in) { in.mouseButton(0, false); });
    ASSERT_TRUE(item(o).activ);
    EXPECT_TRUE(c->zalpa);
    EXPECT_TRUE(c->zalp->isPlaying());
    EXPECT_TRUE(c->zalp->sim().isEmitting());
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_EQ(audio->clip->name, "confetti_pop");
    EXPECT_EQ(cap.get(), nullptr) << "the cap is blown off";
    EXPECT_NE(spare.get(), nullptr);

    uint64_t voice = audio->voiceId();
    // The second tap comes a second and a half later, when a launcher without a latch would be
    // free to fire again.
    frames(90);
    tap(o);
    frames(10);
    EXPECT_EQ(audio->voiceId(), voice) << "one pop";
    EXPECT_FALSE(c->zalp->sim().isEmitting()) << "one shot of confetti";
    EXPECT_NE(spare.get(), nullptr);
    // Three children before the shot, less the cap, leave the emitter's child and the spare.
    EXPECT_EQ(o.transform().childCount(), 2);
}

TEST_F(FountainsTest, SparklerBurnsItsClockDownTheStickAndFadesOut) {
    struct Case {
        const char* name;
        float offset, volume;
        double dt;
    };
    // The clock runs at 0.02 a second up to 0.74. From 0.245 that is 24.75 s, or 1485 frames at 60
    // a second and 495 at 20. From 0.71 it is 1.5 s, and from 0.7399 it is 0.005 s, less than one
    // frame.
    const Case cases[] = {
        {"from the default", 0.245f, 1, 1.0 / 60},
        {"quiet template, coarse frames", 0.245f, 0.3f, 1.0 / 20},
        {"lit inside the fade", 0.71f, 0.6f, 1.0 / 60},
        {"crosses the end in its first frame", 0.7399f, 1, 1.0 / 60},
    };
    const eng::MaterialPtr tmplStick = w.findTemplate("sparkler")->transform().find("Stick")->object()
                                           .getComponent<eng::MeshRenderer>()->material;
    // Kept by value, so that a change to the template's material would show up in the comparison
    // at the end.
    const eng::Vec2 tmplOffset = tmplStick->textureOffset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SceneObject& o = spawn("sparkler");
        // A second sparkler that stays unlit, to show that burning one does not move the other's
        // stick texture.
        eng::SceneObject& other = spawn("sparkler", {3, 0, 0});
        auto* b = o.getComponent<BENGAL>();
        auto* audio = o.getComponent<eng::AudioSource>();
        b->offset = c.offset;
        audio->volume = c.volume;
        frames(10, c.dt);
        eng::ParticleSystem& fire = *b->fire;
        EXPECT_FALSE(b->stop) << "not lit";
        EXPECT_EQ(b->offset, c.offset);
        EXPECT_FALSE(fire.isPlaying());
        EXPECT_FALSE(audio->isPlaying());

        item(o).activ = true;
        double burnt = 0;
        eng::Vec3 start = fire.transform().position();
        bool wasLit = false;
        // 3000 frames is about twice the longest case, so a sparkler that keeps burning ends the
        // loop and fails the checks below.
        for (int i = 0; i < 3000; ++i) {
            float before = b->offset;
            eng::Vec3 p0 = fire.transform().position();
            frame(c.dt);
            const float dt = float(c.dt);
            ASSERT_NEAR(b->offset, before + dt * 0.02f, 1e-6f) << "frame " << i;
            // The sparks creep at 0.07 a second along their own downward axis, so the step is
            // turned by the tilt. At 60 frames a second one step is about 0.00117.
            eng::Vec3 drop = fire.transform().rotation() * eng::Vec3{0, -0.07f * dt, 0};
            ASSERT_TRUE(gt::near(fire.transform().position() - p0, drop, 1e-5f)) << "frame " << i;
            // Fetched again in each frame, because the lit sparkler ends up with a material of its
            // own, different from the one it was spawned with.
            eng::MaterialPtr m = b->stick->material;
            ASSERT_EQ(m->textureOffset, (eng::Vec2{-0.111111f, b->offset})) << "frame " << i;
            // Above 0.7 the volume follows a line from 1 down to 0.12 at 0.74, whatever it was
            // before. At 0.71 it is 0.78 even though that case begins at 0.6.
            float vol = b->offset > 0.7f ? (b->offset - 0.7f) * -22 + 1 : c.volume;
            ASSERT_FLOAT_EQ(audio->volume, vol) << "frame " << i << ": the fade reads the clock alone";
            burnt += c.dt;
            wasLit = true;
            // Despite its name, stop is true while the sparkler burns and false both before it is
            // lit and after it is out. A sparkler that failed to light would therefore leave here
            // too, and the clock check after the loop tells the two apart.
            if (!b->stop) break;
            EXPECT_TRUE(fire.isPlaying());
            EXPECT_TRUE(audio->isPlaying());
        }
        ASSERT_TRUE(wasLit);
        EXPECT_GE(b->offset, 0.74f);
        EXPECT_FALSE(b->stop) << "out";
        EXPECT_FALSE(fire.sim().isEmitting());
        EXPECT_FALSE(audio->isPlaying());
        EXPECT_NE(audio->voiceId(), 0u) << "the fizz did start";
        // Time from the starting clock to the end: 1.5 s from 0.71. The 0.005 s from 0.7399 is
        // raised to a whole frame below, since burning takes at least one.
        double want = (0.74 - c.offset) / 0.02;
        EXPECT_NEAR(burnt, std::max(want, c.dt), c.dt + 1e-4);
        // The tilt does not change while it burns, so the creep is a straight line: about 1.73
        // units over the full 24.75 s.
        EXPECT_NEAR((fire.transform().position() - start).length(), 0.07 * burnt, 1e-3);

        // Out for good: the clock, the sparks and the stick stand still.
        eng::Vec3 rest = fire.transform().position();
        float clock = b->offset;
        uint64_t voice = audio->voiceId();
        frames(60, c.dt);
        EXPECT_EQ(b->offset, clock);
        EXPECT_EQ(fire.transform().position(), rest);
        EXPECT_EQ(audio->voiceId(), voice);
        EXPECT_FALSE(fire.sim().isEmitting());

        // Only this sparkler's stick burnt: the template and the unlit one keep theirs.
        EXPECT_EQ(tmplStick->textureOffset, tmplOffset);
        eng::MaterialPtr otherStick = other.getComponent<BENGAL>()->stick->material;
        EXPECT_EQ(otherStick->textureOffset, tmplOffset);
        // Two different material objects, so a later write to one stick cannot reach the other.
        EXPECT_NE(otherStick, b->stick->material);
        w.destroyImmediate(&o);
        w.destroyImmediate(&other);
    }
}

// The end test includes 0.74 itself, so that exact value is tried beside one clearly past it.
// Being lit must then change neither clock, sound, sparks nor stick.
TEST_F(FountainsTest, ASparklerWhoseClockStartsAtTheEndNeverLights) {
    for (float offset : {0.74f, 0.9f}) {
        SCOPED_TRACE(offset);
        eng::SceneObject& o = spawn("sparkler");
        auto* b = o.getComponent<BENGAL>();
        auto* audio = o.getComponent<eng::AudioSource>();
        b->offset = offset;
        const float volume = audio->volume;
        // One frame lets the start tilt the item first. Without it the recorded position would be
        // the untilted one and the comparison below would fail.
        frame();
        eng::Vec3 at = b->fire->transform().position();
        item(o).activ = true;
        frames(120);
        EXPECT_FALSE(b->stop);
        EXPECT_EQ(b->offset, offset);
        EXPECT_FALSE(b->fire->isPlaying());
        EXPECT_EQ(b->fire->sim().particles().size(), 0u);
        // Voice 0 means that the source was not played even for a moment, which isPlaying alone
        // could not show.
        EXPECT_EQ(audio->voiceId(), 0u);
        EXPECT_EQ(audio->volume, volume);
        EXPECT_EQ(b->fire->transform().position(), at);
        EXPECT_EQ(b->stick->material->textureOffset, (eng::Vec2{0, 0.245f})) << "the template's, untouched";
        w.destroyImmediate(&o);
    }
}

// The sparkler's sparks fork as they burn out: each spark that dies in a frame splits
// into sub-sparks drawn with the branching sprite, right where it died. Its light
// burns over the ground while it does, and goes out with it.
TEST_F(FountainsTest, SparklerSparksForkWhereTheyDieAndItLightsItsGround) {
    eng::SceneObject& o = spawn("sparkler");
    auto* b = o.getComponent<BENGAL>();
    frames(5);
    // Takes the strongest point light within 1 unit of the sparks from what the renderer would be
    // given, and yields 0 when there is none. It reads the gathered frame instead of the Light
    // component, so a light that is switched off counts as dark.
    auto pointLight = [&] {
        float most = 0;
        for (const eng::LightInfo& l : eng::gatherRenderFrame(w, 1280, 720).lights)
            if (l.type == eng::LightInfo::Type::Point && eng::distance(l.position, b->fire->transform().position()) < 1)
                most = std::max(most, l.intensity);
        return most;
    };
    EXPECT_EQ(pointLight(), 0) << "dark until lit";
    item(o).activ = true;
    // A second of burning gives the first sparks time to live out their lives, so deaths occur in
    // the frames that are counted.
    frames(60);
    size_t deaths = 0, forked = 0, forkSprites = 0;
    float dimmest = 1e9f;
    for (int f = 0; f < 30; ++f) {
        frame();
        for (eng::ParticleSystem* ps : o.getComponentsInChildren<eng::ParticleSystem>()) {
            const eng::ParticleSim* forks = nullptr;
            // The forks are a sub-emitter of the spark system and are recognised by their sprite.
            // Systems without one are skipped below.
            ps->forEachSub([&](const eng::ParticleParams& p, const eng::ParticleSim& sim) {
                if (p.texture == "spark_fork") forks = &sim;
            });
            if (!forks) continue;
            forkSprites += forks->count();
            for (const eng::Vec3& d : ps->sim().recentDeaths()) {
                ++deaths;
                int near = 0;
                // Adds 1 for each fork within 0.06 of the place where the spark died. Two or more
                // make the death count as forked, since a single one would be no split.
                for (size_t i = 0; i < forks->count(); ++i) near += eng::distance(forks->position(i), d) < 0.06f;
                forked += near >= 2;
            }
        }
        dimmest = std::min(dimmest, pointLight());
    }
    EXPECT_GT(deaths, 100u);
    EXPECT_EQ(forked, deaths) << "every spark that burns out forks in two or more";
    // More than 900 over the 30 frames, an average above 30 fork sprites alive in a frame.
    EXPECT_GT(forkSprites, 30u * 30u);
    EXPECT_GT(dimmest, 1.5f) << "the sparkler lights what is round it";

    // With the 90 lit frames already run this makes 27.5 s, past the 24.75 s that a clock starting
    // at 0.245 needs.
    frames(60 * 26);
    ASSERT_FALSE(b->stop) << "burnt out";
    EXPECT_EQ(pointLight(), 0) << "and its light with it";
}

// Picked from the catalogue and tapped, as the player does it, with the real fuses.
TEST_F(FountainsTest, EachShowPlaysFromThePickAndATapToItsEnd) {
    addCamera();
    // The catalogue is given as template references, the same form a scene file uses for the
    // controller's list.
    Json list = Json::array();
    for (const char* t : {"smoke_bomb", "candle", "confetti", "sparkler", "candle_crackle", "smoke_violet"})
        list.push_back(std::string("template:") + t);
    Json scene = {{"objects",
                   {{{"name", "PyroSpawner"}, {"components", {{"PyroSpawner", Json::object()}}}},
                    {{"name", "PyroController"},
                     {"components", {{"PyrotechnicsController", {{"_spawnPoint", {0, 0, 0}}, {"_pyroPrefList", list}}}}}}}}};
    eng::loadSceneText(w, scene.dump(), "catalogue.json");
    // Gives the spawner and the controller their first frame before the controller is asked for
    // below.
    frame();

    struct Case {
        // The id passed to the controller, not a position in the list: the list has six entries
        // while the ids run up to 17.
        int id;
        const char* name;
        bool fuse;
        // The ended test may also hold before the start. A candle's emitter is not playing while
        // its fuse is cold, for instance, so the loop asks it only after started has been seen.
        std::function<bool(eng::SceneObject&)> started, ended;
    };
    const Case cases[] = {
        {11, "SmokeBomb", true, [](eng::SceneObject& o) { return o.getComponent<SMOKE>()->boom; },
         [](eng::SceneObject& o) { return o.getComponent<SMOKE>()->stop; }},
        {12, "Candle", true, [](eng::SceneObject& o) { return o.getComponent<RIMSV>()->zalpa; },
         [](eng::SceneObject& o) { return !o.getComponent<RIMSV>()->zalp->isPlaying(); }},
        {13, "Confetti", false, [](eng::SceneObject& o) { return o.getComponent<CONFETI>()->zalpa; },
         [](eng::SceneObject& o) { return !o.getComponent<CONFETI>()->zalp->isPlaying(); }},
        {14, "Sparkler", false, [](eng::SceneObject& o) { return o.getComponent<BENGAL>()->stop; },
         [](eng::SceneObject& o) { auto* b = o.getComponent<BENGAL>(); return b->offset >= 0.74f && !b->stop; }},
        {16, "CandleCrackle", true, [](eng::SceneObject& o) { return o.getComponent<RIMSV>()->zalpa; },
         [](eng::SceneObject& o) { return !o.getComponent<RIMSV>()->zalp->isPlaying(); }},
        {17, "SmokeViolet", true, [](eng::SceneObject& o) { return o.getComponent<SMOKE>()->boom; },
         [](eng::SceneObject& o) { return o.getComponent<SMOKE>()->stop; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PyrotechnicsController::Instance()->SelectAndSpawnPref(c.id);
        eng::SceneObject* o = gt::rootNamed(w, c.name);
        ASSERT_NE(o, nullptr);
        frames(5);
        EXPECT_FALSE(c.started(*o)) << "nothing before the tap";
        tap(*o);
        // Frame numbers of the first sighting, with -1 for not seen yet.
        int burntAt = -1, startedAt = -1, endedAt = -1;
        // 2400 frames are 40 s, which leaves room for the sparkler's 25 s or so.
        for (int f = 0; f < 60 * 40 && endedAt < 0; ++f) {
            // The state is read before the frame runs, so index 0 is what the tap itself left
            // behind. That is why a show without a fuse has to report 0.
            if (burntAt < 0 && fuseBurntOut(o->transform())) burntAt = f;
            if (startedAt < 0 && c.started(*o)) startedAt = f;
            if (startedAt >= 0 && c.ended(*o)) endedAt = f;
            frame();
        }
        ASSERT_GE(startedAt, 0);
        ASSERT_GE(endedAt, 0) << "the show ends";
        if (c.fuse) {
            EXPECT_GT(burntAt, 60 * 4) << "the fuse creeps, then counts three seconds";
            // The fuse updates after its firework, which sees the hand-over next frame.
            EXPECT_GE(startedAt - burntAt, 0);
            EXPECT_LE(startedAt - burntAt, 1);
        } else {
            EXPECT_EQ(startedAt, 0) << "at the tap";
        }
        EXPECT_EQ(o->transform().position(), (eng::Vec3{0, 0, 0})) << "stays where it stands";
        // Cleared away before the next pick, so that the taps and the name lookup that follow meet
        // one firework at a time.
        w.destroyImmediate(o);
    }
}

}  // namespace
