/*
 * Generates and shapes sound one float sample at a time. The noise sources, filters and
 * oscillators keep their state in the object and advance one sample per call, so an object serves
 * one signal and is called in sample order. The envelopes are plain functions of time. The buffer
 * functions work in place, and finish comes last because it sets the final level.
 */
#include "engine/assets/SynthDsp.h"

#include <algorithm>
#include <cmath>

namespace eng::synth {

std::vector<float> silence(double seconds) { return std::vector<float>(indexOf(seconds), 0.0f); }

float Noise::pink() {
    float w = white();
    b0_ = 0.99765f * b0_ + w * 0.0990460f;
    b1_ = 0.96300f * b1_ + w * 0.2965164f;
    b2_ = 0.57000f * b2_ + w * 1.0526913f;
    return (b0_ + b1_ + b2_ + w * 0.1848f) * 0.25f;
}

Svf::Out Svf::process(float x, float cutoffHz, float q) {
    // The upper clamp, 19845 Hz, keeps the tangent below its pole at half the sample rate.
    float fc = std::clamp(cutoffHz, 5.0f, 0.45f * kRate);
    float g = std::tan(kTau * 0.5f * fc / kRate);
    float k = 1.0f / std::max(q, 0.05f);
    float a1 = 1.0f / (1.0f + g * (g + k));
    float a2 = g * a1;
    float a3 = g * a2;
    float v3 = x - ic2_;
    float v1 = a1 * ic1_ + a2 * v3;
    float v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    return {v2, k * v1, x - k * v1 - v2};
}

float OnePole::low(float x, float hz) {
    // The coefficient stays between 0 and 1, so the state moves towards x without overshooting. At
    // 1000 Hz it is about 0.133.
    float a = 1.0f - std::exp(-kTau * std::clamp(hz, 1.0f, 0.45f * kRate) / kRate);
    z_ += a * (x - z_);
    return z_;
}

SmoothRandom::SmoothRandom(uint64_t seed, float rateHz) : rng_(seed), step_(rateHz / kRate) {
    a_ = rng_.value();
    b_ = rng_.value();
}

float SmoothRandom::next() {
    phase_ += step_;
    // One subtraction is enough while rateHz is at most kRate. At 10 Hz a new target is drawn
    // about every 4410 samples.
    if (phase_ >= 1.0f) {
        phase_ -= 1.0f;
        a_ = b_;
        b_ = rng_.value();
    }
    float s = phase_ * phase_ * (3.0f - 2.0f * phase_);
    return a_ + (b_ - a_) * s;
}

float Osc::sine(float hz) {
    float v = std::sin(kTau * float(phase_));
    phase_ += double(hz) / kRate;
    // Taking the floor also wraps a phase that a negative hz has moved below zero.
    phase_ -= std::floor(phase_);
    return v;
}

float decay(float t, float tau) { return t <= 0 ? 1.0f : std::exp(-t / tau); }

float rise(float t, float attack) {
    if (t <= 0) return 0;
    return t >= attack ? 1.0f : t / attack;
}

float smooth(float edge0, float edge1, float t) {
    float x = std::clamp((t - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

void addEchoes(std::vector<float>& buf, const std::vector<Echo>& echoes) {
    // The copy keeps one echo from feeding the next, since buf changes as echoes are added.
    const std::vector<float> dry = buf;
    for (const Echo& e : echoes) {
        // The buffer is not lengthened: a tail past its end is cut, and an echo starting beyond it
        // adds nothing.
        size_t d = indexOf(e.delay);
        Svf lp;
        for (size_t i = d; i < buf.size(); ++i) buf[i] += e.gain * lp.low(dry[i - d], e.lowpassHz);
    }
}

void addNWave(std::vector<float>& buf, float t, float width, float amp) {
    size_t i0 = indexOf(t);
    // At least two samples, so the division by n - 1 below is defined.
    size_t n = std::max<size_t>(2, indexOf(width));
    for (size_t k = 0; k < n && i0 + k < buf.size(); ++k) {
        float u = float(k) / float(n - 1);
        // a sine-shaped N wave: smooth ends, so it is sharp but not a one-sample click
        buf[i0 + k] += amp * std::sin(kTau * u) * (1.0f - 0.3f * u);
    }
}

void finish(std::vector<float>& buf, float peak, float fadeIn, float fadeOut) {
    Svf hp;
    for (float& s : buf) s = hp.high(s, 20.0f, 0.707f);
    // what a finite clip keeps of its high-passed DC is tiny; take the rest off exactly
    double mean = 0;
    for (float s : buf) mean += s;
    mean /= std::max<size_t>(1, buf.size());
    // This comes before the fades, as shifting the samples afterwards would lift the faded ends
    // off zero.
    for (float& s : buf) s -= float(mean);

    size_t nIn = std::min(buf.size(), std::max<size_t>(2, indexOf(fadeIn)));
    size_t nOut = std::min(buf.size(), std::max<size_t>(2, indexOf(fadeOut)));
    for (size_t i = 0; i < nIn; ++i) buf[i] *= 0.5f - 0.5f * std::cos(kTau * 0.5f * float(i) / float(nIn));
    for (size_t i = 0; i < nOut; ++i)
        buf[buf.size() - 1 - i] *= 0.5f - 0.5f * std::cos(kTau * 0.5f * float(i) / float(nOut));

    // Measured after the fades, which may have lowered the loudest sample. A silent buffer skips
    // the scaling and its division by zero.
    float m = 0;
    for (float s : buf) m = std::max(m, std::fabs(s));
    if (m > 0)
        for (float& s : buf) s *= peak / m;
}

}  // namespace eng::synth
