#include "engine/particles/ParticleSystem.h"

#include "engine/scene/World.h"

namespace eng {

EnumInfo enumInfo(BlendMode) { return {{{0, "Opaque"}, {1, "Alpha"}, {2, "Additive"}}}; }
EnumInfo enumInfo(EmitShape) {
    return {{{0, "Point"}, {1, "Sphere"}, {2, "Hemisphere"}, {3, "Cone"}, {4, "Box"}}};
}

void ParticleSystem::awake() {
    // Seeded from the serial so emitters never draw from the game's random stream.
    if (!seeded_) {
        sim_ = ParticleSim(0x9E3779B97F4A7C15ull ^ (serial() * 0x100000001B3ull));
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
}

void ParticleSystem::stop(bool withChildren, bool clear) {
    if (withChildren) {
        for (ParticleSystem* ps : object().getComponentsInChildren<ParticleSystem>(true)) ps->stop(false, clear);
        return;
    }
    playing_ = false;
    sim_.stop(clear);
}

void ParticleSystem::collect(std::vector<ParticleVertex>& out) const {
    sim_.collect(params, transform().localToWorld(), out);
}

void ParticleSystem::simulateAll(World& w, float dt) {
    for (ParticleSystem* ps : w.findObjectsOfType<ParticleSystem>()) {
        if (!ps->sim_.isAlive()) continue;
        ps->sim_.simulate(dt, ps->params, ps->transform().localToWorld());
        // A non-looping emitter that ran its course is no longer playing.
        if (ps->playing_ && !ps->sim_.isEmitting() && ps->sim_.particles().empty()) ps->playing_ = false;
    }
}

}  // namespace eng
