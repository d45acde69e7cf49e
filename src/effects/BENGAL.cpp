// The sparkler's burn: clock, creeping sparks, scrolling stick material, fade-out.
#include "effects/BENGAL.h"
#include "effects/StartTilt.h"

#include <memory>

#include "core/Pyrotechnics.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/World.h"

namespace {
constexpr float kOut = 0.74f;        // burn clock value at which the sparkler goes out
constexpr float kFadeFrom = 0.7f;    // the fizz fades from here to kOut
constexpr float kBurnRate = 0.02f;   // clock units per second
constexpr float kSparkDrop = -0.07f; // scene units per second along the emitter's own y
constexpr float kColumn = -0.111111f;
}  // namespace

void BENGAL::start() {
    eng::Vec3 a = applyStartTilt(transform(), 5, std::nullopt, false);
    anglex = a.x;
    anglez = a.z;
}

eng::MeshRenderer* BENGAL::burningRenderer() const {
    if (eng::MeshRenderer* s = stick.get()) return s;
    return getComponent<eng::MeshRenderer>();
}

void BENGAL::update() {
    if (offset >= kOut && !stop) return setSleeping(true);  // burnt down
    auto* item = getComponent<Pyrotechnics>();
    if (!item || !item->activ) return;
    auto* audio = getComponent<eng::AudioSource>();
    float dt = eng::world().clock().deltaTime;
    if (offset < kOut) {
        if (!stop) {
            if (eng::ParticleSystem* f = fire.get()) f->play();
            if (audio) audio->play();
            stop = true;
        }
        offset += dt * kBurnRate;
        if (eng::ParticleSystem* f = fire.get()) f->transform().translate({0, dt * kSparkDrop, 0});
        if (eng::MeshRenderer* r = burningRenderer(); r && r->material) {
            // Clones share their template's material: scroll a copy of our own, or
            // every sparkler (and the template) would burn together.
            if (r->material.use_count() > 1) r->material = std::make_shared<eng::Material>(*r->material);
            r->material->textureOffset = {kColumn, offset};
        }
    }
    if (offset > kFadeFrom && stop && audio) audio->volume = (offset - kFadeFrom) * -22 + 1;
    if (offset >= kOut && stop) {
        if (eng::ParticleSystem* f = fire.get()) f->stop();
        if (audio) audio->stop();
        stop = false;
    }
}
