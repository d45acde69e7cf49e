// Building blocks of the sound synthesiser, for the recipes registered with SoundSynth.h:
// noise, filters that tolerate a cutoff changing every sample, envelopes, echoes and
// the final clean-up every clip goes through. All of it is plain float code with no
// hidden state, so a clip made from a fixed seed is the same on every run.
// Limits: mono, one sample rate (kRate); filters are tuned for audio-rate use only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Random.h"

namespace eng::synth {

inline constexpr int kRate = 44100;
inline constexpr float kTau = 6.28318530717958647692f;

/// Samples for `seconds` of sound at kRate, all zero.
std::vector<float> silence(double seconds);
/// Seconds of sample index i.
inline float timeOf(size_t i) { return float(i) / float(kRate); }
/// Sample index of time t in seconds (t < 0 gives 0).
inline size_t indexOf(double t) { return t <= 0 ? 0 : size_t(t * kRate + 0.5); }

/// White and pink noise from a seeded source.
class Noise {
public:
    explicit Noise(uint64_t seed) : rng_(seed) {}
    /// Uniform white noise in [-1, 1].
    float white() { return rng_.value() * 2.0f - 1.0f; }
    /// Pink-ish noise (Kellet's three-pole approximation), roughly in [-1, 1].
    float pink();
    Random& rng() { return rng_; }

private:
    Random rng_;
    float b0_ = 0, b1_ = 0, b2_ = 0;
};

/// Topology-preserving state-variable filter: stable while its cutoff moves per sample.
/// Its band output has unity gain at the centre, so a higher q only narrows it.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    /// Filters one sample; cutoff in Hz (kept below Nyquist), q > 0 (0.707 is flat).
    Out process(float x, float cutoffHz, float q);
    float low(float x, float hz, float q = 0.707f) { return process(x, hz, q).low; }
    float band(float x, float hz, float q) { return process(x, hz, q).band; }
    float high(float x, float hz, float q = 0.707f) { return process(x, hz, q).high; }

private:
    float ic1_ = 0, ic2_ = 0;
};

/// One-pole low-pass; high() is the input minus the low-pass.
class OnePole {
public:
    float low(float x, float hz);
    float high(float x, float hz) { return x - low(x, hz); }

private:
    float z_ = 0;
};

/// Smoothly interpolated random values in [0, 1], `rateHz` new targets a second.
class SmoothRandom {
public:
    SmoothRandom(uint64_t seed, float rateHz);
    /// Next sample of the curve.
    float next();

private:
    Random rng_;
    float step_, phase_ = 0, a_, b_;
};

/// Sine oscillator that integrates its frequency, so glides stay click-free.
class Osc {
public:
    /// Next sample at `hz`, starting at phase 0.
    float sine(float hz);
    float phase() const { return phase_; }

private:
    double phase_ = 0;  // in cycles, kept in [0, 1)
};

/// e^(-t / tau); 1 for t <= 0.
float decay(float t, float tau);
/// Linear rise from 0 at t=0 to 1 at t=attack, then 1 (0 before 0).
float rise(float t, float attack);
/// Smoothstep between edge0 and edge1.
float smooth(float edge0, float edge1, float t);

/// A delayed, darkened copy of the whole dry signal, mixed back in.
struct Echo {
    float delay;     // seconds after the direct sound
    float gain;      // linear, relative to the dry signal
    float lowpassHz; // air and ground take the highs off a reflection
};
/// Adds every echo of the dry signal `buf` (echoes of echoes are not made).
void addEchoes(std::vector<float>& buf, const std::vector<Echo>& echoes);

/// Adds a short pressure pulse (an N wave: up, then down through zero) of `width` seconds at t.
void addNWave(std::vector<float>& buf, float t, float width, float amp);

/// What every clip goes through last: a 20 Hz high-pass against DC and rumble below hearing,
/// raised-cosine fades at both ends (seconds), then scaling so the peak is `peak`.
void finish(std::vector<float>& buf, float peak, float fadeIn, float fadeOut);

}  // namespace eng::synth
