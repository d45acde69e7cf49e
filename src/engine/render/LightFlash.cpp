// LightFlash: the envelope, the seeded dips and the hand-over to the Light.
#include "engine/render/LightFlash.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace eng {

Light* LightFlash::light() const {
    return getComponent<Light>();
}

void LightFlash::play() {
    if (!enabled()) {
        setEnabled(true);  // onEnable starts the flash
        return;
    }
    if (isActiveAndEnabled()) onEnable();
}

float LightFlash::intensityAt(float t) const {
    if (!(t < duration) || t < 0) return 0;
    // Normalised so the curve starts at 1 and lands on 0 exactly at the end, rather
    // than leaving a faint tail that would have to be cut off. A falloff near 0 would
    // divide by ~0; the smallest one kept is all but a straight line down.
    float k = std::max(falloff, 1e-3f);
    const float floorValue = std::exp(-k);
    float x = t / duration;
    float env = (std::exp(-k * x) - floorValue) / (1 - floorValue);
    float depth = std::clamp(flicker, 0.0f, 1.0f);
    auto index = uint32_t(int64_t(std::floor(t * std::max(flickerRate, 0.0f))));
    // The first window never dips: every flash opens at its full peak.
    if (depth > 0 && index > 0) {
        float dip = hash01(hash32(uint32_t(serial()) ^ 0x9e3779b9U) + index);
        env *= 1 - depth * dip;
    }
    return std::max(env, 0.0f) * peakIntensity;
}

void LightFlash::onEnable() {
    elapsed_ = 0;
    Light* l = light();
    if (!l) {
        warning("LightFlash on " + object().path() + " has no Light to drive");
        return;
    }
    l->range = range;
    l->intensity = intensityAt(0);
}

void LightFlash::update() {
    elapsed_ += world().clock().deltaTime;
    Light* l = light();
    if (l) l->intensity = intensityAt(elapsed_);
    if (!l || !(elapsed_ < duration)) setEnabled(false);
}

void LightFlash::onDisable() {
    // A flash cut short must not leave its light burning.
    if (Light* l = light()) l->intensity = 0;
}

}  // namespace eng
