// Sub-emitters and burst sounds of the particle emitter component, through the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/audio/AudioSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"

using namespace eng;

namespace {

ParticleSystem* emitter(World& w, const char* name, bool templ = false) {
    SceneObject* o = templ ? w.createTemplateObject(name) : w.createObject(name);
    auto* ps = o->addComponent<ParticleSystem>();
    ps->params.looping = false;
    ps->params.emissionRate = 0;
    ps->params.shape = EmitShape::Point;
    return ps;
}

// A template whose particles stay where they are born, for five seconds.
ParticleSystem* resting(World& w, const char* name) {
    ParticleSystem* ps = emitter(w, name, true);
    ps->params.lifetimeMin = ps->params.lifetimeMax = 5;
    ps->params.speedMin = ps->params.speedMax = 0;
    return ps;
}

// One star shot straight up from the origin at `speed`, living `life` seconds.
ParticleSystem* starUp(World& w, float life, float speed) {
    ParticleSystem* s = emitter(w, "Star");
    s->params.bursts = {{0, 1, 1, 0.01f}};
    s->params.lifetimeMin = s->params.lifetimeMax = life;
    s->params.speedMin = s->params.speedMax = speed;
    return s;
}

size_t drawn(World& w) {
    size_t n = 0;
    for (auto& b : gatherRenderFrame(w, 64, 64).particles) n += b.particles.size();
    return n;
}

}  // namespace

TEST(SubEmitters, TrailsStayWhereSparksPassedAndDeathsBurstWhereSparksDie) {
    World w;
    ParticleSystem* trail = resting(w, "Trail");
    ParticleSystem* pop = resting(w, "Pop");
    ParticleSystem* star = starUp(w, 1, 10);
    star->trail = trail;
    star->trailRate = 30;
    star->onDeath = pop;
    star->onDeathCount = 5;
    w.step(1.0 / 60);
    star->play();
    for (int i = 0; i < 30; ++i) w.step(1.0 / 60);

    // Half a second of flight: about 15 trail sparks, left along the path below the star.
    ASSERT_EQ(star->sim().particles().size(), 1u);
    float starY = star->sim().particles()[0].position.y;
    std::vector<PackedParticle> all;
    for (auto& b : gatherRenderFrame(w, 64, 64).particles) all.insert(all.end(), b.particles.begin(), b.particles.end());
    int trailing = 0;
    for (auto& p : all)
        if (p.y < starY - 0.05f) ++trailing;
    EXPECT_NEAR(trailing, 15, 2);

    for (int i = 0; i < 40; ++i) w.step(1.0 / 60);
    EXPECT_TRUE(star->sim().particles().empty()) << "the star has died";
    // The pops went off where it died, about 10 units up; the trail still hangs below.
    size_t total = drawn(w);
    EXPECT_GE(total, 5u + 25u);
    int high = 0;
    for (auto& b : gatherRenderFrame(w, 64, 64).particles)
        for (auto& p : b.particles)
            if (p.y > 9.5f) ++high;
    EXPECT_GE(high, 5) << "death bursts at the death position";
}

TEST(SubEmitters, AFastSparksTrailIsEvenNotClumpedAFrameStepApart) {
    World w;
    ParticleSystem* star = starUp(w, 2, 60);  // a metre a frame
    star->trail = resting(w, "Trail");
    star->trailRate = 240;  // four births a frame
    w.step(1.0 / 60);
    star->play();
    for (int i = 0; i < 20; ++i) w.step(1.0 / 60);

    ASSERT_EQ(star->sim().particles().size(), 1u);
    const float starY = star->sim().particles()[0].position.y;
    std::vector<float> ys;
    for (auto& b : gatherRenderFrame(w, 64, 64).particles)
        for (auto& p : b.particles)
            if (p.y < starY - 1e-3f) ys.push_back(p.y);
    ASSERT_GE(ys.size(), 60u);
    std::sort(ys.begin(), ys.end());
    float widest = 0;
    for (size_t i = 1; i < ys.size(); ++i) widest = std::max(widest, ys[i] - ys[i - 1]);
    EXPECT_LT(widest, 0.5f) << "births spread along each step, a quarter metre apart";
}

TEST(SubEmitters, EachBurstPlaysItsSoundOnceWhereTheEmitterIs) {
    World w;
    ParticleSystem* candle = emitter(w, "Candle");
    candle->transform().setPosition({3, 1, 0});
    candle->params.duration = 3;
    candle->params.bursts = {{0.1f, 1, 3, 0.5f}};
    auto shot = std::make_shared<AudioClip>();
    shot->samples.assign(44100, 0.25f);  // a second long, like a tube's shot
    candle->burstSound = shot;
    ASSERT_TRUE(candle->burstSound);
    w.step(1.0 / 60);
    candle->play();
    std::set<uint64_t> shots;  // each playback has its own voice id
    for (int i = 0; i < 120; ++i) {
        w.step(1.0 / 60);
        AudioFrame f = w.audio().gather(w);
        for (auto& v : f.voices) {
            EXPECT_NEAR(v.position.x, 3, 1e-5);
            shots.insert(v.id);
        }
    }
    EXPECT_EQ(shots.size(), 3u);
    for (int i = 0; i < 200; ++i) w.step(1.0 / 60);
    EXPECT_EQ(w.audio().oneShotCount(), 0u) << "one-shots end with their clip";
}
