// Tables of cases over the real particle simulation: emission clock, integration,
// lifetimes, what collect() draws, spaces and determinism.
#include "engine/particles/ParticleSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"

using namespace eng;

namespace {

/// Still, long-lived particles from a point, no emission unless a case asks for it.
ParticleParams quiet() {
    // Leaves every field not set here at its ParticleParams default, so a case that depends on
    // another setting must assign it itself. With equal minimum and maximum, speed and lifetime
    // are exact whatever the random draw gives.
    ParticleParams p;
    p.shape = EmitShape::Point;
    p.speedMin = p.speedMax = 0;
    p.lifetimeMin = p.lifetimeMax = 100;
    p.emissionRate = 0;
    p.duration = 100;
    // High enough that the counts expected from these cases never meet the cap by accident; the
    // one case that tests the cap lowers it.
    p.maxParticles = 100000;
    return p;
}

/// Simulates `seconds` in frames of `dt` (the count is rounded, so 1 s at 1/60 is 60 frames).
void run(ParticleSim& s, const ParticleParams& p, double seconds, float dt, const Mat4& emitter = Mat4::identity()) {
    // The quotient can land a hair under a whole number because dt is a float, and truncating it
    // would lose a frame. Rounding keeps 0.4 s at 1/60 at 24 frames. The same pose is passed to
    // every frame, so run() suits only an emitter that stands still.
    long frames = std::lround(seconds / dt);
    for (long i = 0; i < frames; ++i) s.simulate(dt, p, emitter);
}

// Unit scale, so distances and speeds measured in the emitter's axes equal those in the world.
Mat4 at(Vec3 pos, Quat rot = Quat::identity()) { return Mat4::trs(pos, rot, Vec3::one()); }

}  // namespace

TEST(ParticleSim, RateEmitsItsCountPerSecond) {
    // expected counts whole births only: 0.5 per second over 3 s is 1.5, so one particle exists.
    // 7.5 per second at 1/30 s is a quarter particle per frame, and 60 frames of that must still
    // add up to 15.
    struct Case { float rate; float dt; double seconds; int cap; size_t expected; };
    const Case cases[] = {
        {10, 1 / 60.0f, 1, 100000, 10},
        {100, 1 / 60.0f, 1, 100000, 100},
        {7.5f, 1 / 30.0f, 2, 100000, 15},   // fractions carry across frames
        {10, 0.02f, 1, 100000, 10},         // 0.02f sums a hair short of 1 s
        {0.5f, 1 / 60.0f, 3, 100000, 1},
        {1000, 0.25f, 1, 100000, 1000},     // frames longer than a step are split
        {3, 1.0f, 1, 100000, 3},            // one slow first frame
        {1000, 1 / 60.0f, 1, 100, 100},     // maxParticles caps the count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " dt " << c.dt << " cap " << c.cap);
        ParticleParams p = quiet();
        p.emissionRate = c.rate;
        p.maxParticles = c.cap;
        // A fresh simulation per case, so no unspent fraction or particle from one row reaches the
        // next.
        ParticleSim s;
        s.play();
        run(s, p, c.seconds, c.dt);
        // The size equals the number of births because a lifetime of 100 s outlasts every row, so
        // nothing has died by now.
        EXPECT_EQ(s.particles().size(), c.expected);
    }
}

TEST(ParticleSim, BurstsFireOnceAtTheirTimeAndCycles) {
    struct Check { double time; size_t count; };
    struct Case {
        const char* name;
        // In order: time of the first firing, particles per firing, number of firings, seconds
        // between them. So {0, 5, 3, 0.25f} fires at 0, 0.25 and 0.5 s, which gives 5 by 0.1 s, 10
        // by 0.3 s and 15 by 0.6 s.
        ParticleBurst burst;
        float duration, startDelay;
        bool looping;
        float dt;
        std::vector<Check> checks;  // cumulative times since play
    };
    // The check times keep clear of the firing moments, so a frame of rounding either way does not
    // change a count. The last row covers 2.5 loops in a single frame and must still find the
    // firings at 0.2, 1.2 and 2.2 s, hence 12.
    const Case cases[] = {
        {"single", {0.5f, 20, 1, 0}, 10, 0, false, 1 / 60.0f, {{0.4, 0}, {0.6, 20}, {3, 20}}},
        {"at zero", {0, 5, 1, 0}, 10, 0, false, 1 / 60.0f, {{1 / 60.0, 5}, {2, 5}}},
        {"cycles", {0, 5, 3, 0.25f}, 10, 0, false, 1 / 60.0f, {{0.1, 5}, {0.3, 10}, {0.6, 15}, {2, 15}}},
        {"re-armed each loop", {0.2f, 4, 1, 0}, 1, 0, true, 1 / 60.0f, {{0.5, 4}, {1.5, 8}, {2.5, 12}}},
        {"not after the end", {0.2f, 4, 1, 0}, 1, 0, false, 1 / 60.0f, {{0.5, 4}, {3.5, 4}}},
        {"after the delay", {0, 5, 1, 0}, 10, 1, false, 1 / 60.0f, {{0.9, 0}, {1.1, 5}}},
        {"in one long frame", {0.2f, 4, 1, 0}, 1, 0, true, 2.5f, {{2.5, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleParams p = quiet();
        p.bursts = {c.burst};
        p.duration = c.duration;
        p.startDelay = c.startDelay;
        p.looping = c.looping;
        ParticleSim s;
        s.play();
        double t = 0;
        for (const Check& k : c.checks) {
            // Check times count from play(), so only the gap since the previous check is
            // simulated: a check at 0.6 after one at 0.4 runs 12 more frames on the same
            // simulation. The times in a row must therefore rise.
            run(s, p, k.time - t, c.dt);
            t = k.time;
            EXPECT_EQ(s.particles().size(), k.count) << "at " << k.time << " s";
        }
    }
}

TEST(ParticleSim, DurationEndsOrWrapsEmission) {
    // time is what the simulation's clock should read after 3 s. Without looping it halts at the 1
    // s duration; with looping it goes on to 3 rather than wrapping back with each loop.
    struct Case { bool looping; bool emitting; size_t count; float time; };
    const Case cases[] = {
        {false, false, 10, 1},  // stops at the end, the particles live on
        {true, true, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looping ? "looping" : "once");
        ParticleParams p = quiet();
        p.duration = 1;
        p.looping = c.looping;
        p.emissionRate = 10;
        ParticleSim s;
        s.play();
        run(s, p, 3, 1 / 60.0f);
        EXPECT_EQ(s.isEmitting(), c.emitting);
        // True in both rows for different reasons: the looping one still emits, while the other
        // has finished but its ten particles are still living.
        EXPECT_TRUE(s.isAlive());
        EXPECT_EQ(s.particles().size(), c.count);
        // The clock is a sum of 180 float steps, so it is compared with a tolerance instead of
        // exactly.
        EXPECT_NEAR(s.time(), c.time, 1e-3);
    }
}

TEST(ParticleSim, GravityBendsAParabola) {
    struct Case { float gravity; float dt; };
    const Case cases[] = {{1, 1 / 60.0f}, {0.5f, 1 / 30.0f}, {2, 1 / 60.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gravity " << c.gravity << " dt " << c.dt);
        ParticleParams p = quiet();
        p.gravity = c.gravity;
        p.speedMin = p.speedMax = 10;
        // Emitter up (+y) turned to +x: gravity pulls along world -y whatever the emitter's pose.
        const Mat4 e = at({}, Quat::angleAxis(-90, Vec3::forward()));
        ParticleSim s;
        // emit() spawns at once and needs no play(), so this is the sole particle and index 0
        // stays valid throughout.
        s.emit(1, p, e);
        // Checked before any step has run, so it tests only the aim: the turned emitter's up axis
        // must send the particle along +x at the full 10.
        ASSERT_NEAR(s.particles()[0].velocity.x, 10, 1e-5);
        // Starting from 0, the birth height, makes the first frame count too: gravity has to
        // change the velocity before the position moves, or y would still be 0 after one frame and
        // the strict comparison would fail.
        float lastY = 0;
        const int frames = int(std::lround(1 / c.dt));
        for (int i = 0; i < frames; ++i) {
            s.simulate(c.dt, p, e);
            ASSERT_LT(s.particles()[0].position.y, lastY);
            lastY = s.particles()[0].position.y;
        }
        // Uses the time really simulated, which is the whole number of frames times dt, so
        // rounding in the frame count does not show up as a position error.
        const float t = frames * c.dt, g = 9.81f * c.gravity;
        const Particle q = s.particle(0);
        EXPECT_NEAR(q.position.x, 10 * t, 1e-3);
        // The tolerance is twice the expected error. For gravity 1 at 1/60 s the error is about
        // 0.08 m and 0.16 m is allowed.
        EXPECT_NEAR(q.position.y, -0.5f * g * t * t, g * c.dt * t);  // Euler's error is g*dt*t/2
        // Velocity gets a tight bound because adding g * dt each frame is exact for constant
        // gravity apart from float rounding; only the position carries the stepping error.
        EXPECT_NEAR(q.velocity.y, -g * t, 1e-3);
    }
}

TEST(ParticleSim, DragSlowsByItsFactorPerFrame) {
    struct Case { float drag; float dt; };
    // The expected value applies one factor per frame, so each dt here must be short enough to be
    // simulated as a single step. Two half steps for the 1/30 s row would end at about 4.84
    // instead of 4.83, outside the tolerance.
    const Case cases[] = {{0, 1 / 60.0f}, {1, 1 / 60.0f}, {0.5f, 1 / 30.0f}, {100, 1 / 60.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag << " dt " << c.dt);
        ParticleParams p = quiet();
        p.drag = c.drag;
        p.speedMin = p.speedMax = 8;
        ParticleSim s;
        s.emit(1, p, Mat4::identity());
        const int frames = int(std::lround(1 / c.dt));
        run(s, p, 1, c.dt);
        // Drag 1 at 1/60 s leaves 59/60 of the speed each frame, so 8 falls to about 2.92 after 60
        // frames. Drag 100 would give a factor of 1 - 1.67, and the clamp turns that into a full
        // stop instead of a reversal.
        const float expected = 8 * std::pow(std::max(0.0f, 1 - c.drag * c.dt), float(frames));
        EXPECT_NEAR(s.particles()[0].velocity.length(), expected, 1e-3);
    }
}

TEST(ParticleSim, LifetimesEnd) {
    // before must lie under lifeMin and after beyond lifeMax, so that the random draw between them
    // cannot matter. In the second row 0.45 s is 27 frames, short of 0.5 s, and 1.6 s is 96
    // frames, past 1.5 s.
    struct Case { float lifeMin, lifeMax; double before; size_t aliveBefore; double after; };
    const Case cases[] = {
        {1, 1, 0.9, 10, 1.1},
        {0.5f, 1.5f, 0.45, 10, 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lifetime " << c.lifeMin << ".." << c.lifeMax);
        ParticleParams p = quiet();
        p.lifetimeMin = c.lifeMin;
        p.lifetimeMax = c.lifeMax;
        ParticleSim s;
        s.emit(10, p, Mat4::identity());
        run(s, p, c.before, 1 / 60.0f);
        EXPECT_EQ(s.particles().size(), c.aliveBefore);
        for (const Particle& q : s.particles()) EXPECT_LT(q.age, q.lifetime);
        run(s, p, c.after - c.before, 1 / 60.0f);
        EXPECT_TRUE(s.particles().empty());
        // emit() without play() leaves nothing emitting, so the simulation counts as finished as
        // soon as its last particle dies.
        EXPECT_FALSE(s.isAlive());
    }
}

TEST(ParticleSim, CollectAppliesColourAndSizeOverLifetime) {
    struct Case { int frames; float alpha; float size; };  // lifetime 1 s at 1/100 s frames
    // With t = frames / 100, alpha is 1 - t and size is 2 * (1 + 2t). At 25 frames that gives 0.75
    // and 3; at 99 frames, the last before death, 0.01 and 5.96.
    const Case cases[] = {{0, 1, 2}, {25, 0.75f, 3}, {50, 0.5f, 4}, {99, 0.01f, 5.96f}};
    ParticleParams p = quiet();
    p.lifetimeMin = p.lifetimeMax = 1;
    p.sizeMin = p.sizeMax = 2;
    p.sizeOverLifetimeStart = 1;
    p.sizeOverLifetimeEnd = 3;
    p.startColor = Gradient::constant({1, 0.5f, 0.25f, 1});
    p.colorOverLifetime.alphaKeys = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        ParticleSim s;
        s.emit(1, p, at({1, 2, 3}));
        for (int i = 0; i < c.frames; ++i) s.simulate(0.01f, p, Mat4::identity());
        // The one record already present must survive, so the particle's own record is expected at
        // index 1.
        std::vector<PackedParticle> out(1);  // collect appends
        s.collect(p, Mat4::identity(), out);
        ASSERT_EQ(out.size(), 2u);
        // Colours are drawn as bytes and sizes as half floats.
        const PackedParticle& v = out[1];
        // Rounding to a byte is off by at most half a step of 1/255; the extra 0.01 leaves room
        // for float error.
        EXPECT_NEAR(v.color().a, c.alpha, 0.51 / 255);
        EXPECT_EQ(v.rgba[0], 255);
        // Green 0.5 times 255 is 127.5, which rounds up to 128. Red and green hold at every age
        // because only alpha keys are set over the lifetime.
        EXPECT_EQ(v.rgba[1], 128);
        // A half float keeps 11 significant bits, so its rounding error stays below 1/1024 of the
        // value, which is why the bound scales with the size.
        EXPECT_NEAR(v.sizeValue(), c.size, c.size / 1024);
        EXPECT_TRUE(approxEqual(v.position(), {1, 2, 3}));
    }
}

TEST(ParticleSim, DrawRecordsMatchTheParticlesWhetherDrawnEveryFrameOrNot) {
    // A drawn emitter writes its records while it moves the particles; one drawn only at
    // the end makes them from the state. Both must give what each particle's own state
    // packs to, for every field, through births, deaths, long frames and a changed look.
    struct Case { const char* name; bool worldSpace; BlendMode blend; float density; };
    const Case cases[] = {
        {"world", true, BlendMode::Additive, 1},
        {"local", false, BlendMode::Additive, 1},
        {"thinned smoke", true, BlendMode::Alpha, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleParams p;
        p.shape = EmitShape::Sphere;
        p.worldSpace = c.worldSpace, p.blend = c.blend, p.density = c.density;
        p.lifetimeMin = 0.2f, p.lifetimeMax = 1.3f;
        p.sizeMin = 0.1f, p.sizeMax = 0.5f;
        p.sizeOverLifetimeStart = 0.5f, p.sizeOverLifetimeEnd = 2;
        p.startColor = Gradient::twoColor({1, 0.2f, 0, 1}, {0.3f, 1, 1, 0.6f});
        p.colorOverLifetime.colorKeys = {{0, {1, 1, 1, 1}}, {0.7f, {1, 0.5f, 0.2f, 1}}};
        p.colorOverLifetime.alphaKeys = {{0, 0}, {0.1f, 1}, {1, 0}};
        p.startRotationRandom = 6.28f;
        p.spinMin = -4, p.spinMax = 4;
        p.gravity = 0.5f, p.drag = 0.2f;
        p.emissionRate = 203;
        p.bursts = {{0.2f, 37, 3, 0.3f}};
        p.maxParticles = 5000;
        // Equal seeds and equal simulate() calls give both the same particles. The sole difference
        // is that one is collected every frame and the other once at the end, so any mismatch
        // comes from how the records are made.
        ParticleSim every(9), once(9);
        every.play(), once.play();
        std::vector<PackedParticle> a, b;
        for (int i = 0; i < 90; ++i) {
            // Swaps the alpha curve while particles are alive, so records written under the old
            // look must not linger in the simulation that is drawn every frame.
            if (i == 60) p.colorOverLifetime.alphaKeys = {{0, 1}, {1, 0.2f}};
            const float dt = i == 30 ? 0.35f : 1 / 60.0f;  // one frame of several steps
            const Mat4 e = at({0, i * 0.05f, 0}, Quat::euler(0, float(i), 5));
            every.simulate(dt, p, e), once.simulate(dt, p, e);
            // collect() appends, so without this a would hold the records of all 90 frames instead
            // of the last.
            a.clear();
            every.collect(p, e, a);
        }
        // Must repeat the pose of the loop's final frame, i = 89. With local particles a different
        // matrix would move every position in b and the byte comparison below would fail.
        const Mat4 e = at({0, 89 * 0.05f, 0}, Quat::euler(0, 89, 5));
        once.collect(p, e, b);
        // Guards against a vacuous pass: two empty lists would also compare equal.
        ASSERT_GT(a.size(), 50u);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(PackedParticle)), 0);
        // Each record against its particle, packed the plain way (within a byte's rounding).
        const float thin = c.density < 1 ? 1 / c.density : 1;
        for (size_t i = 0; i < a.size(); ++i) {
            // Relies on collect() writing records in particle order, one for each, so index i
            // names the same particle in both.
            const Particle q = every.particle(i);
            const float t = clamp01(q.age / q.lifetime);
            ParticleVertex v;
            // Local particles store positions in the emitter's axes and get the pose only when
            // drawn; world particles already hold final positions.
            v.position = c.worldSpace ? q.position : e.transformPoint(q.position);
            // Start factor 0.5 and end factor 2 written as one line: 0.5 at birth, 1.25 at half
            // life, 2 at death.
            v.size = q.startSize * (0.5f + 1.5f * t);
            v.color = q.startColor * p.colorOverLifetime.evaluate(t);
            v.color.a = 1 - std::pow(1 - v.color.a, thin);
            // The packed colour is stored divided by this scale, so the reference has to be
            // divided too before it is packed. Alpha is not scaled.
            const float k = 1 / ParticleSim::colorScale(p);  // smoke keeps room above white
            v.color.r *= k, v.color.g *= k, v.color.b *= k;
            v.rotation = q.rotation;
            const PackedParticle want(v);
            ASSERT_TRUE(approxEqual(a[i].position(), want.position())) << i;
            // Size and rotation must agree to the last bit after packing, while colour may differ
            // by one byte step because its two computations can round differently.
            ASSERT_EQ(a[i].size, want.size) << i;
            ASSERT_EQ(a[i].rotLayer, want.rotLayer) << i;
            for (int k = 0; k < 4; ++k) ASSERT_NEAR(a[i].rgba[k], want.rgba[k], 1) << i << " channel " << k;
        }
    }
}

TEST(ParticleSim, StartColourIsDrawnAlongTheGradient) {
    struct Case { const char* name; Gradient g; Color lo, hi; bool spread; };
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
    const Case cases[] = {
        {"empty is white", Gradient{}, Color::white(), Color::white(), false},
        {"red to blue", Gradient::twoColor(red, blue), {0, 0, 0, 0.5f}, {1, 0, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleParams p = quiet();
        p.startColor = c.g;
        ParticleSim s(7);
        s.emit(200, p, Mat4::identity());
        float rMin = 1, rMax = 0;
        for (const Particle& q : s.particles()) {
            const Color& k = q.startColor;
            EXPECT_TRUE(k.r >= c.lo.r && k.r <= c.hi.r && k.g >= c.lo.g && k.g <= c.hi.g && k.b >= c.lo.b &&
                        k.b <= c.hi.b && k.a >= c.lo.a && k.a <= c.hi.a);
            if (c.spread) {
                // Holds only if one random position along the gradient sets all channels together.
                // Halfway gives red 0.5 and blue 0.5; separate draws per channel would stay inside
                // the limits above but break this sum.
                EXPECT_NEAR(k.r + k.b, 1, 1e-5);  // on the line between the two keys
            }
            rMin = std::min(rMin, k.r);
            rMax = std::max(rMax, k.r);
        }
        if (c.spread) {
            // Shows that the draws use nearly the whole gradient. With a fixed seed of 7 the 200
            // samples are the same on every run, so this cannot fail by chance.
            EXPECT_GT(rMax - rMin, 0.8f);
        }
    }
}

TEST(ParticleSim, ShapesPlaceAndAimInEmitterAxes) {
    using Check = std::function<void(const Vec3& localPos, const Vec3& localDir)>;
    // angle is in degrees. thickness 0 places particles only on the surface or rim and 1 fills the
    // whole shape. Rows pass 0 for values their shape does not use.
    struct Case { const char* name; EmitShape shape; float angle, radius, thickness; Vec3 box; Check check; };
    auto angleToUp = [](const Vec3& d) { return angleBetween(d, Vec3::up()); };
    const Case cases[] = {
        {"point", EmitShape::Point, 0, 0, 1, {}, [](Vec3 x, Vec3 d) {
             EXPECT_LT(x.length(), 1e-5f);
             EXPECT_TRUE(approxEqual(d, Vec3::up()));
         }},
        {"sphere surface", EmitShape::Sphere, 0, 2, 0, {}, [](Vec3 x, Vec3 d) {
             EXPECT_NEAR(x.length(), 2, 1e-4);
             EXPECT_LT(angleBetween(x, d), 0.1f);
         }},
        {"sphere volume", EmitShape::Sphere, 0, 2, 1, {}, [](Vec3 x, Vec3) { EXPECT_LE(x.length(), 2.0001f); }},
        {"hemisphere", EmitShape::Hemisphere, 0, 1, 0, {}, [](Vec3 x, Vec3 d) {
             EXPECT_GE(x.y, -1e-5f);
             EXPECT_GE(d.y, -1e-5f);
         }},
        {"cone from a point", EmitShape::Cone, 30, 0, 1, {}, [&](Vec3 x, Vec3 d) {
             EXPECT_LT(x.length(), 1e-5f);
             EXPECT_LE(angleToUp(d), 30.01f);
         }},
        {"cone base", EmitShape::Cone, 30, 2, 1, {}, [&](Vec3 x, Vec3 d) {
             EXPECT_NEAR(x.y, 0, 1e-5);
             EXPECT_LE(x.length(), 2.0001f);
             // The tilt grows in proportion to the distance from the centre: with radius 2, a
             // particle born 1 m out flies at 15 degrees and one at the rim at 30.
             EXPECT_NEAR(angleToUp(d), 30 * x.length() / 2, 0.05f);  // the rim flies at the full angle
             // Dropping y leaves the sideways part of the direction, and a positive product with
             // the base position means it leans away from the axis, not across it.
             EXPECT_GT(dot(Vec3{d.x, 0, d.z}, x), 0);                // tilted outward
         }},
        {"cone rim", EmitShape::Cone, 30, 1, 0, {}, [](Vec3 x, Vec3) { EXPECT_NEAR(x.length(), 1, 1e-4); }},
        {"box", EmitShape::Box, 0, 0, 1, {2, 4, 6}, [](Vec3 x, Vec3 d) {
             // shapeBox gives full edge lengths centred on the emitter, so {2, 4, 6} reaches 1, 2
             // and 3 to each side.
             EXPECT_LE(std::fabs(x.x), 1.0001f);
             EXPECT_LE(std::fabs(x.y), 2.0001f);
             EXPECT_LE(std::fabs(x.z), 3.0001f);
             EXPECT_TRUE(approxEqual(d, Vec3::up()));
         }},
    };
    // A turned, moved emitter: checks happen back in its own axes.
    const Quat rot = Quat::euler(30, 45, 10);
    const Vec3 origin{3, 1, -2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleParams p = quiet();
        p.shape = c.shape;
        p.shapeAngle = c.angle;
        p.shapeRadius = c.radius;
        p.radiusThickness = c.thickness;
        p.shapeBox = c.box;
        // Speed 1 makes each velocity a unit vector, so the checks can compare it directly with a
        // direction such as up.
        p.speedMin = p.speedMax = 1;
        ParticleSim s(3);
        s.emit(100, p, at(origin, rot));
        for (const Particle& q : s.particles())
            c.check(rot.inverse() * (q.position - origin), rot.inverse() * q.velocity);
    }
}

TEST(ParticleSim, LocalSpaceParticlesFollowTheEmitter) {
    struct Case { bool worldSpace; Vec3 expected; };
    // One particle flies 1 m up in 1 s; then the emitter moves to (5, 0, 0) and turns +90
    // about z, which takes its +y to world -x.
    const Case cases[] = {{true, {0, 1, 0}}, {false, {4, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldSpace ? "world" : "local");
        ParticleParams p = quiet();
        p.worldSpace = c.worldSpace;
        p.speedMin = p.speedMax = 1;
        ParticleSim s;
        s.emit(1, p, Mat4::identity());
        run(s, p, 1, 1 / 60.0f);
        std::vector<PackedParticle> out;
        s.collect(p, at({5, 0, 0}, Quat::angleAxis(90, Vec3::forward())), out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(distance(out[0].position(), c.expected), 0, 1e-4);
    }
}

TEST(ParticleSim, EmissionPerMetreSpawnsAlongThePath) {
    struct Case { float perMetre; float length; int frames; size_t expected; };
    const Case cases[] = {
        {2, 10, 60, 20},
        {0.5f, 10, 60, 5},
        {4, 3, 1, 12},  // one long jump still spaces them evenly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perMetre << "/m over " << c.length << " m in " << c.frames);
        ParticleParams p = quiet();
        p.emissionPerMeter = c.perMetre;
        ParticleSim s;
        s.play();
        s.simulate(1 / 60.0f, p, Mat4::identity());  // the first frame only learns where it is
        // The last frame lands exactly on c.length, so 2 per metre over 10 m makes 20 births.
        // Multiplying before dividing keeps the steps fractional.
        for (int i = 1; i <= c.frames; ++i) s.simulate(1 / 60.0f, p, at({c.length * i / c.frames, 0, 0}));
        ASSERT_EQ(s.particles().size(), c.expected);
        std::vector<float> xs;
        for (const Particle& q : s.particles()) xs.push_back(q.position.x);
        std::sort(xs.begin(), xs.end());
        // Births fall at whole multiples of the spacing and none at the start: 4 per metre over 3
        // m gives 0.25, 0.5 and so on up to 3. Sorting first means the order of storage does not
        // matter, and zero speed keeps each particle where it was born.
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], (i + 1) / c.perMetre, 1e-3);
    }
}

TEST(ParticleSim, StopEndsEmissionAndClearEmpties) {
    struct Case { bool clear; size_t count; bool alive; };
    const Case cases[] = {{false, 10, true}, {true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clear ? "stop(clear)" : "stop");
        ParticleParams p = quiet();
        p.emissionRate = 10;
        ParticleSim s;
        s.play();
        run(s, p, 1, 1 / 60.0f);
        s.stop(c.clear);
        // A further second at rate 10 would add ten more if stop() left emission on. The 100 s
        // lifetime means that without clear the first ten must all still be there.
        run(s, p, 1, 1 / 60.0f);
        EXPECT_FALSE(s.isEmitting());
        EXPECT_EQ(s.particles().size(), c.count);
        EXPECT_EQ(s.isAlive(), c.alive);
    }
}

TEST(ParticleSim, OddFrameTimesStayWellBehaved) {
    struct Case { const char* name; float dt; size_t expected; };
    // Rate 100, lifetime 1 s: only the last second's particles can be alive.
    const Case cases[] = {
        {"zero", 0, 0},
        {"negative", -1, 0},
        {"not a number", std::nanf(""), 0},
        {"an hour", 3600, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleParams p = quiet();
        p.emissionRate = 100;
        p.lifetimeMin = p.lifetimeMax = 1;
        p.speedMin = p.speedMax = 1;
        ParticleSim s;
        s.play();
        s.simulate(c.dt, p, Mat4::identity());
        // One particle of slack, because a birth right at the edge of the last second may fall on
        // either side of it.
        EXPECT_NEAR(double(s.particles().size()), double(c.expected), 1.0);
        // Checks more than the count: a bad frame time must not leave a non-finite position or a
        // particle past its lifetime in the list.
        for (const Particle& q : s.particles()) EXPECT_TRUE(std::isfinite(q.position.y) && q.age < q.lifetime);
    }
    // A slow first frame spreads its births over the frame instead of clumping them.
    ParticleParams p = quiet();
    p.emissionRate = 50;
    p.speedMin = p.speedMax = 1;
    ParticleSim s;
    s.play();
    s.simulate(0.5f, p, Mat4::identity());
    ASSERT_EQ(s.particles().size(), 25u);
    float lo = 1e9f, hi = -1e9f;
    for (const Particle& q : s.particles()) lo = std::min(lo, q.position.y), hi = std::max(hi, q.position.y);
    // Births 1/50 s apart at 1 m/s sit 2 cm apart, so 25 of them span about 0.48 m. Had they all
    // been born at one moment, the span would be 0.
    EXPECT_GT(hi - lo, 0.4f);
}

TEST(ParticleSim, SameSeedSameParticlesByteForByte) {
    // Turns on as many random draws as it can, among them shape, speed, lifetime, size, colour,
    // rotation, spin and direction, so a draw that does not come from the seed shows up as a byte
    // difference.
    ParticleParams p;
    p.shape = EmitShape::Cone;
    p.shapeRadius = 0.3f;
    p.speedMin = 2, p.speedMax = 9;
    p.lifetimeMin = 0.5f, p.lifetimeMax = 3;
    p.sizeMin = 0.1f, p.sizeMax = 0.4f;
    p.startColor = Gradient::twoColor(Color::red(), Color::green());
    p.startRotationRandom = 6.28f;
    p.spinMin = -3, p.spinMax = 3;
    p.gravity = 0.4f, p.drag = 0.3f, p.constantForce = {0, 0.5f, 0};
    p.randomizeDirection = 0.3f;
    p.emissionRate = 80, p.emissionPerMeter = 3;
    p.bursts = {{0.3f, 50, 2, 0.2f}};
    p.duration = 1.5f;
    auto simulate = [&](uint64_t seed) {
        ParticleSim s(seed);
        s.play();
        for (int i = 0; i < 150; ++i)
            s.simulate(1 / 60.0f, p, at({0, i * 0.05f, 0}, Quat::euler(0, float(i), 5)));
        return s;
    };
    const ParticleSim a = simulate(42), b = simulate(42), c = simulate(43);
    ASSERT_GT(a.particles().size(), 100u);
    // Has to stop the test on failure, because the byte comparison below reads a's size from both
    // arrays.
    ASSERT_EQ(a.particles().size(), b.particles().size());
    EXPECT_EQ(std::memcmp(a.particles().data(), b.particles().data(), a.particles().size() * sizeof(Particle)), 0);
    // Another seed may change the count or just the contents. The size test comes first so that
    // memcmp runs only when both arrays are equally long.
    EXPECT_TRUE(c.particles().size() != a.particles().size() ||
                std::memcmp(a.particles().data(), c.particles().data(), a.particles().size() * sizeof(Particle)) != 0);
}

namespace {

TEST(ParticleSim, DensityThinsEmissionAndThickensAlphaPuffs) {
    struct Case { BlendMode blend; float density; size_t expected; float alpha; };
    // The counts are rate 60 over 1 s plus a burst of 40, both scaled by density. For alpha
    // blending at 0.5, the transparency 1 - 0.3 is applied twice, so the drawn alpha is 1 - 0.49 =
    // 0.51.
    const Case cases[] = {
        {BlendMode::Additive, 1.0f, 60 + 40, 0.3f},
        {BlendMode::Additive, 0.5f, 30 + 20, 0.3f},         // sparks: fewer, each as bright
        {BlendMode::Alpha, 0.5f, 30 + 20, 1 - 0.7f * 0.7f},  // two puffs' cover in one
        {BlendMode::Alpha, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << int(c.blend) << " density " << c.density);
        ParticleParams p = quiet();
        p.blend = c.blend;
        p.density = c.density;
        p.emissionRate = 60;
        p.bursts = {{0.5f, 40, 1, 0}};
        // Both ends are the same colour, so every particle starts at alpha 0.3 whichever point of
        // the gradient is drawn.
        p.startColor = Gradient::twoColor({1, 1, 1, 0.3f}, {1, 1, 1, 0.3f});
        ParticleSim s;
        s.play();
        run(s, p, 1.0, 1 / 60.0f);
        EXPECT_EQ(s.count(), c.expected);
        std::vector<PackedParticle> out;
        s.collect(p, Mat4::identity(), out);
        for (const PackedParticle& v : out) ASSERT_NEAR(v.color().a, c.alpha, 0.5 / 255);
    }
}

TEST(ParticleSim, DeathsLeaveTheSurvivorsWhole) {
    // Lifetimes 1..6 frames long die in a mixed order; each survivor keeps its own data.
    ParticleParams p = quiet();
    p.lifetimeMin = 1 / 60.0f, p.lifetimeMax = 6 / 60.0f;
    p.speedMin = 1, p.speedMax = 5;
    ParticleSim s(5);
    s.emit(200, p, Mat4::identity());
    // A separate record of the state at birth, which the simulation's later removals do not touch.
    std::vector<Particle> born = s.particles();
    for (int frame = 1; frame <= 6; ++frame) {
        s.simulate(1 / 60.0f, p, Mat4::identity());
        for (size_t i = 0; i < s.count(); ++i) {
            Particle q = s.particle(i);
            ASSERT_LT(q.age, q.lifetime);
            // Still moving along the line it was born on at its own speed.
            auto same = std::find_if(born.begin(), born.end(), [&](const Particle& b) {
                // Exact float equality is meant: lifetime and velocity do not change in this run,
                // so the pair identifies a particle wherever removals have moved it. A survivor
                // with fields mixed from two particles would match none.
                return b.lifetime == q.lifetime && b.velocity.y == q.velocity.y;
            });
            ASSERT_NE(same, born.end());
            // At 3 m/s a particle must be 0.1 m up after 2 frames, so a position taken from a
            // neighbour during a removal is caught.
            EXPECT_NEAR(q.position.y, same->velocity.y * float(frame) / 60.0f, 1e-4);
        }
        // The deaths reported after a frame are those of that frame alone. Added to the survivors,
        // they must equal the particles that were alive before it, which are those whose lifetime
        // exceeds frame - 1 frames. The small margin absorbs float error in the summed ages.
        EXPECT_EQ(s.recentDeaths().size() + s.count(), size_t(std::count_if(born.begin(), born.end(), [&](const Particle& b) {
                      return b.lifetime > float(frame - 1) / 60.0f + 1e-6f;
                  }))) << "frame " << frame;
    }
    // Six frames make 0.1 s, the longest lifetime that can be drawn, so a particle must die on
    // reaching its lifetime, not only after passing it.
    EXPECT_EQ(s.count(), 0u);
}

}  // namespace
