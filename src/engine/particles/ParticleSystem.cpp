/*
 * Runs each emitter's own simulation plus two more, for particles shed by its live ones and
 * particles born where they die. play() joins the world's list of live emitters, and simulateAll()
 * walks that list, advancing the main simulation before the other two because they read the
 * positions and deaths it has just left. Stopping does not leave the list: the walk drops an
 * emitter once it no longer emits and all three simulations are empty.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/scene/World.h"

namespace eng {

EnumInfo enumInfo(BlendMode) { return {{{0, "Opaque"}, {1, "Alpha"}, {2, "Additive"}}}; }
EnumInfo enumInfo(EmitShape) {
    return {{{0, "Point"}, {1, "Sphere"}, {2, "Hemisphere"}, {3, "Cone"}, {4, "Box"}}};
}

// Replaces all three simulations, and any particles in them, so seeded_ lets it happen once;
// play() calls it when it gets there first.
void ParticleSystem::awake() {
    // Seeded from the serial so emitters never draw from the game's random stream.
    if (!seeded_) {
        uint64_t seed = 0x9E3779B97F4A7C15ull ^ (serial() * 0x100000001B3ull);
        sim_ = ParticleSim(seed);
        trailSim_ = ParticleSim(seed ^ 0x5851F42D4C957F2Dull);
        deathSim_ = ParticleSim(seed ^ 0x2545F4914F6CDD1Dull);
        seeded_ = true;
    }
}

void ParticleSystem::onEnable() {
    if (params.playOnAwake && !playing_) play(false);
}

void ParticleSystem::play(bool withChildren) {
    if (withChildren) {
        for (ParticleSystem* ps : object().getComponentsInChildren<ParticleSystem>(true)) ps->play(false);
        return;
    }
    if (!seeded_) awake();
    playing_ = true;
    sim_.play();
    if (!object().isTemplate()) object().world().liveEmitters().join(*this, live_);
}

void ParticleSystem::stop(bool withChildren, bool clear) {
    if (withChildren) {
        for (ParticleSystem* ps : object().getComponentsInChildren<ParticleSystem>(true)) ps->stop(false, clear);
        return;
    }
    playing_ = false;
    sim_.stop(clear);
}

void ParticleSystem::collect(std::vector<PackedParticle>& out) const {
    sim_.collect(params, transform().localToWorld(), out);
}

void ParticleSystem::simulateSubs(float dt) {
    const Mat4 world = transform().localToWorld();
    auto toWorld = [&](const Vec3& p) { return params.worldSpace ? p : world.transformPoint(p); };
    if (ParticleSystem* t = trail.get()) {
        const size_t live = sim_.count();
        t->params.density = densityFor(t->params);
        if (trailRate > 0 && live > 0) {
            // The fraction carries over: at rate 10, dt 0.02, 4 live and density 1, 0.8 is owed
            // and nothing is born; the next frame's 1.6 gives one birth and leaves 0.6.
            trailAccum_ += double(trailRate) * dt * double(live) * double(t->params.density);
            int n = int(trailAccum_);
            trailAccum_ -= n;
            // Spread the births over the sparks, so every spark sheds at the same rate,
            // and along each spark's last step: born where it stood at the end of the
            // step, a fast spark's trail would come out in clumps a step apart.
            for (int i = 0; i < n; ++i) {
                // With 2 live and n = 4, at runs 0, 2, 4, 6, so k is 0, 0, 1, 1 and back is 0,
                // dt/2, 0, dt/2.
                const size_t at = size_t(i) * live, k = at / size_t(n);
                const float back = float(at % size_t(n)) / float(n) * dt;
                trailSim_.emitAt(1, t->params, toWorld(sim_.position(k) - sim_.velocity(k) * back));
            }
        }
        // Runs even without births so that particles shed earlier keep ageing; identity, as
        // emitAt() already got world positions.
        trailSim_.simulate(dt, t->params, Mat4::identity());
    }
    if (ParticleSystem* d = onDeath.get()) {
        d->params.density = densityFor(d->params);
        // Halves round up: 5 at density 0.5 gives 3, while 1 at 0.4 gives 0 and no births.
        const int n = d->params.density >= 1 ? onDeathCount : int(std::lround(float(onDeathCount) * d->params.density));
        if (n > 0)
            for (const Vec3& p : sim_.recentDeaths()) deathSim_.emitAt(n, d->params, toWorld(p));
        deathSim_.simulate(dt, d->params, Mat4::identity());
    }
}

float ParticleSystem::densityFor(const ParticleParams& p) const {
    const RenderSettings& rs = object().world().renderSettings();
    return std::clamp(p.blend == BlendMode::Alpha ? rs.smokeDensity : rs.particleDensity, 0.0f, 1.0f);
}

void ParticleSystem::simulateAll(World& w, float dt) {
    w.liveEmitters().walk([&](Component& c) {
        auto* ps = static_cast<ParticleSystem*>(&c);
        bool subs = ps->trailSim_.count() > 0 || ps->deathSim_.count() > 0;
        if (!ps->sim_.isAlive() && !subs) {
            ps->live_.leave();
            return;
        }
        // An inactive emitter stays on the list with its particles frozen, and carries on from
        // there once active.
        if (!w.resolve(ps->object().id()) || !ps->object().activeInHierarchy()) return;
        ps->params.density = ps->densityFor(ps->params);
        ps->sim_.simulate(dt, ps->params, ps->transform().localToWorld());
        ps->simulateSubs(dt);
        if (ps->burstSound && ps->sim_.recentBursts() > 0)
            w.audio().playOneShot(ps->burstSound, ps->transform().position(), ps->burstVolume);
        // A non-looping emitter that ran its course is no longer playing.
        if (ps->playing_ && !ps->sim_.isEmitting() && ps->sim_.count() == 0) ps->playing_ = false;
    });
}

}  // namespace eng
