// SparkLight: follows its emitter's playing state into the Light's intensity.
#include "effects/SparkLight.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "engine/scene/World.h"

eng::ParticleSystem* SparkLight::source() const {
    if (eng::ParticleSystem* e = emitter.get()) return e;
    if (auto* e = getComponent<eng::ParticleSystem>()) return e;
    eng::Transform* p = transform().parent();
    return p ? p->object().getComponent<eng::ParticleSystem>() : nullptr;
}

float SparkLight::currentIntensity() const {
    float steady = intensity * level_;
    if (steady > 0 && flicker > 0) {
        auto index = uint32_t(int64_t(std::floor(clock_ * std::max(flickerRate, 0.0f))));
        float dip = eng::hash01(eng::hash32(uint32_t(serial()) ^ 0x85ebca6bU) + index);
        steady *= 1 - std::clamp(flicker, 0.0f, 1.0f) * dip;
    }
    float burst = 0;
    if (flash > 0 && flashAge_ < flashTime) {
        float u = 1 - flashAge_ / std::max(flashTime, 1e-3f);
        burst = flash * u * u;
    }
    return steady + burst;
}

void SparkLight::update() {
    auto* light = getComponent<eng::Light>();
    eng::ParticleSystem* e = source();
    if (!light || !e) {
        if (light) light->intensity = 0;
        return setSleeping(true);
    }
    const float dt = eng::world().clock().deltaTime;
    clock_ += dt;
    flashAge_ += dt;
    const bool playing = e->isPlaying() && e->object().activeInHierarchy();
    if (playing && !wasPlaying_) {
        flashAge_ = 0;
        played_ = true;
    }
    // The particle stage runs after this one: these are the bursts of the last frame.
    if (playing && flashEachBurst && e->sim().recentBursts() > 0) flashAge_ = 0;
    wasPlaying_ = playing;
    if (playing)
        level_ = fadeIn > 0 ? std::min(1.0f, level_ + dt / fadeIn) : 1.0f;
    else
        level_ = fadeOut > 0 ? std::max(0.0f, level_ - dt / fadeOut) : 0.0f;
    light->range = range;
    light->intensity = currentIntensity();
    // Out and faded: nothing more to light. Before its first play it keeps watching.
    if (played_ && !playing && level_ <= 0 && !(flashAge_ < flashTime)) {
        light->intensity = 0;
        setSleeping(true);
    }
}
