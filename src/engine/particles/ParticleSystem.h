// The particle emitter component: scene-file settings over ParticleSim. Playing or
// stopping an emitter also plays or stops the emitters of its children, so a
// template with several layers (flame plus sparks) acts as one effect.
#pragma once
#include "engine/particles/ParticleSim.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class World;
EnumInfo enumInfo(BlendMode);
EnumInfo enumInfo(EmitShape);

class ParticleSystem : public Behaviour {
    ENG_COMPONENT(ParticleSystem, "ParticleSystem")
public:
    ParticleParams params;
    // Sub-emitters: `trail` (a template) is shed by every live particle at `trailRate`
    // per second, in world space, for trails that stay where the spark passed;
    // `onDeath` bursts `onDeathCount` particles where each particle dies (crackle).
    Ref<ParticleSystem> trail;
    float trailRate = 0;
    Ref<ParticleSystem> onDeath;
    int onDeathCount = 0;
    // A sound the effect makes each time one of its bursts goes off (a candle's shot),
    // played where the emitter is; spatial like the game's launch sounds.
    ClipPtr burstSound;
    float burstVolume = 1;

    template <class V>
    void fields(V& v) {
        Vec2 lifetime{params.lifetimeMin, params.lifetimeMax};
        Vec2 speed{params.speedMin, params.speedMax};
        Vec2 size{params.sizeMin, params.sizeMax};
        Vec2 spin{params.spinMin, params.spinMax};
        Vec2 sizeOverLifetime{params.sizeOverLifetimeStart, params.sizeOverLifetimeEnd};
        v("duration", params.duration);
        v("looping", params.looping);
        v("playOnAwake", params.playOnAwake);
        v("startDelay", params.startDelay);
        v("startLifetime", lifetime);
        v("startSpeed", speed);
        v("startSize", size);
        v("startColor", params.startColor);
        v("startRotation", params.startRotation);
        v("startRotationRandom", params.startRotationRandom);
        v("gravity", params.gravity);
        v("drag", params.drag);
        v("constantForce", params.constantForce);
        v("emissionRate", params.emissionRate);
        v("emissionPerMeter", params.emissionPerMeter);
        v("bursts", params.bursts);
        v("shape", params.shape);
        v("shapeAngle", params.shapeAngle);
        v("shapeRadius", params.shapeRadius);
        v("shapeBox", params.shapeBox);
        v("randomizeDirection", params.randomizeDirection);
        v("colorOverLifetime", params.colorOverLifetime);
        v("sizeOverLifetime", sizeOverLifetime);
        v("spin", spin);
        v("worldSpace", params.worldSpace);
        v("maxParticles", params.maxParticles);
        v("blend", params.blend);
        v("texture", params.texture);
        v("trail", trail);
        v("trailRate", trailRate);
        v("onDeath", onDeath);
        v("onDeathCount", onDeathCount);
        v("burstSound", burstSound);
        v("burstVolume", burstVolume);
        v.state("isPlaying", playing_);
        int count = int(sim_.count());
        v.state("particleCount", count);
        params.lifetimeMin = lifetime.x, params.lifetimeMax = lifetime.y;
        params.speedMin = speed.x, params.speedMax = speed.y;
        params.sizeMin = size.x, params.sizeMax = size.y;
        params.spinMin = spin.x, params.spinMax = spin.y;
        params.sizeOverLifetimeStart = sizeOverLifetime.x, params.sizeOverLifetimeEnd = sizeOverLifetime.y;
    }

    /// Starts emitting, with the emitters of the children unless told otherwise.
    void play(bool withChildren = true);
    /// Stops emitting; live particles fade out on their own.
    void stop(bool withChildren = true, bool clear = false);
    bool isPlaying() const { return playing_; }
    /// Start rotation in radians, as the game sets it.
    void setStartRotation(float radians) { params.startRotation = radians; }
    /// Each new particle takes a colour drawn along this gradient.
    void setStartColor(const Gradient& g) { params.startColor = g; }
    const ParticleSim& sim() const { return sim_; }
    void collect(std::vector<PackedParticle>& out) const;
    /// Calls `f(params, sim)` for every sub-emitter simulation with live particles.
    template <class F>
    void forEachSub(F&& f) const {
        if (ParticleSystem* t = trail.get(); t && trailSim_.count() > 0) f(t->params, trailSim_);
        if (ParticleSystem* d = onDeath.get(); d && deathSim_.count() > 0) f(d->params, deathSim_);
    }

    void awake() override;
    void onEnable() override;

    /// Advances every active emitter by dt scaled seconds, at the densities of the
    /// world's render settings (the quality preset). Emitters with nothing alive are
    /// off the world's list of live emitters and cost nothing until played again.
    static void simulateAll(World& w, float dt);

private:
    void simulateSubs(float dt);
    float densityFor(const ParticleParams& p) const;
    ParticleSim sim_;
    ParticleSim trailSim_{7}, deathSim_{11};
    double trailAccum_ = 0;
    bool playing_ = false;
    bool seeded_ = false;
    VisitSlot live_;  // in the world's live emitters
};

}  // namespace eng
