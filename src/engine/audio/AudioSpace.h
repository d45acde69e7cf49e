// How sound travels from a source to the listener: the numbers that the engine (voice
// pool, arrival time, echoes, air) and the audio outputs (gain) must agree on.
//
// Roll-off is logarithmic (inverse distance): full volume up to the minimum distance,
// min / distance between the two distances, no further loss beyond the maximum. Spatial
// blend b mixes that with flat sound: gain = volume * lerp(1, roll-off, b). Air takes the
// highs of a far sound; a 2D voice (b = 0) travels through no air at all.
#pragma once
#include <algorithm>
#include <cmath>

namespace eng {

/// Metres a second, in air at about 20 °C.
inline constexpr float kSpeedOfSound = 343.0f;
/// High-frequency loss of air around 5 kHz, dB per metre.
inline constexpr float kAirLossDbPerMetre = 0.03f;

namespace audiospace {
inline float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace audiospace

/// Attenuation at `distance` between `minDistance` and `maxDistance` (1 inside the minimum).
inline float rolloff(float distance, float minDistance, float maxDistance) {
    using audiospace::finiteOr;
    float minD = std::max(finiteOr(minDistance, 1), 1e-3f);
    float maxD = std::max(finiteOr(maxDistance, minD), minD);
    float d = finiteOr(distance, 0);
    return d <= minD ? 1.0f : minD / std::min(d, maxD);
}

/// Linear gain of a voice of `volume` heard from `distance` with spatial blend `blend`.
inline float distanceGain(float volume, float distance, float blend, float minDistance, float maxDistance) {
    float b = std::clamp(audiospace::finiteOr(blend, 0), 0.0f, 1.0f);
    float att = rolloff(distance, minDistance, maxDistance);
    return std::max(audiospace::finiteOr(volume, 0), 0.0f) * (1.0f + (att - 1.0f) * b);
}

/// Share of the highs left after `distance` metres of air, for a voice of blend `blend`.
inline float airHighGain(float distance, float blend) {
    float b = std::clamp(audiospace::finiteOr(blend, 0), 0.0f, 1.0f);
    float d = std::max(audiospace::finiteOr(distance, 0), 0.0f);
    return std::max(0.05f, std::pow(10.0f, -kAirLossDbPerMetre * d * b / 20.0f));
}

}  // namespace eng
