// The fireworks' sounds: recipes for the engine's synthesiser, registered by name.
// Each recipe is a function of fixed values and a fixed seed; shared shapes (a boom, a whistle, a tiny pop) take their values from small structs
// so that, say, "bang1" and "bang2" differ only by numbers. Levels inside a recipe are
// relative: finish() scales each clip to the peak listed in the table at the end, which
// is what sets how loud the clips are against each other.
#include "effects/FireworkSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/SoundSynth.h"
#include "engine/assets/SynthDsp.h"

namespace {

using namespace eng::synth;
using eng::Random;
using Buf = std::vector<float>;

/// Gain that brings noise low-passed at `hz` back to about the level of white noise,
/// so a boom gets darker as it decays without getting quieter for that reason alone.
float darkGain(float hz) { return std::sqrt(0.5f * kRate / std::max(hz, 20.0f)); }

// ---- a boom: crack, thump and rumble -------------------------------------------------

struct Boom {
    float at = 0.002f;         // seconds into the clip: after the fade-in, which would blunt the crack
    float gain = 1;            // scales the whole boom
    float crack = 1;           // level of the pressure pulse and its noise
    float crackWidth = 0.0015f;// seconds of the N wave: wider sounds farther
    float crackTau = 0.01f;    // decay of the crack noise
    float bright = 12000;      // low-pass over the crack, Hz
    float thump = 0.8f;        // level of the low sine thump
    float thumpHz0 = 110, thumpHz1 = 45, thumpGlide = 0.08f, thumpTau = 0.22f;
    float rumble = 0.6f;       // level of the noisy tail
    float rumbleTau = 0.5f;    // its decay, seconds
    float rumbleCut0 = 4000, rumbleCut1 = 250, rumbleSweep = 0.3f;  // its darkening
    float roll = 0.4f;         // depth of the slow rolling wobble of the tail
};

void addBoom(Buf& buf, const Boom& b, uint64_t seed) {
    Noise n(seed);
    const size_t i0 = indexOf(b.at);
    auto put = [&](size_t k, float v) {
        if (i0 + k < buf.size()) buf[i0 + k] += b.gain * v;
    };

    Buf crack = silence(b.crackWidth + 9 * b.crackTau);
    addNWave(crack, 0, b.crackWidth, 1.0f);
    Svf lpA, lpB;
    for (size_t k = 0; k < crack.size(); ++k) {
        float c = crack[k] + 0.7f * n.white() * decay(timeOf(k), b.crackTau);
        put(k, b.crack * lpB.low(lpA.low(c, b.bright), b.bright));
    }

    Osc o;
    for (size_t k = 0, e = indexOf(9 * b.thumpTau); k < e; ++k) {
        float t = timeOf(k);
        float hz = b.thumpHz1 + (b.thumpHz0 - b.thumpHz1) * decay(t, b.thumpGlide);
        put(k, b.thump * rise(t, 0.002f) * decay(t, b.thumpTau) * o.sine(hz));
    }

    SmoothRandom roll(seed * 7919 + 1, 9.0f);
    Svf a, c;
    for (size_t k = 0, e = indexOf(9 * b.rumbleTau); k < e; ++k) {
        float t = timeOf(k);
        float cut = b.rumbleCut1 + (b.rumbleCut0 - b.rumbleCut1) * decay(t, b.rumbleSweep);
        float y = c.low(a.low(n.white(), cut), cut) * darkGain(cut);
        float wob = 1.0f - b.roll + b.roll * 2.0f * roll.next() * roll.next();
        put(k, b.rumble * 0.6f * rise(t, 0.004f) * decay(t, b.rumbleTau) * wob * y);
    }
}

// ---- a tiny pop: the grain of crackles, fizzes and rustles ----------------------------

struct Pop {
    float at, amp;
    float width;   // N wave, seconds
    float tau;     // noise decay, seconds
    float ringHz;  // a little resonance: the hot star or the paper it came from
    float ring;    // its level
    float cutHz = 0;  // a low-pass for dull knocks (falling dirt); 0 leaves the pop bright
};

void addPop(Buf& buf, const Pop& p, Noise& n) {
    const size_t i0 = indexOf(p.at);
    Buf g = silence(p.width + 8 * p.tau);
    addNWave(g, 0, p.width, 1.0f);
    Svf bp, lpA, lpB;
    for (size_t k = 0; k < g.size() && i0 + k < buf.size(); ++k) {
        float x = n.white() * decay(timeOf(k), p.tau);
        float v = g[k] + 0.6f * x + p.ring * 4.0f * bp.band(x, p.ringHz, 4.0f);
        if (p.cutHz > 0) v = lpB.low(lpA.low(v, p.cutHz), p.cutHz) * darkGain(p.cutHz);
        buf[i0 + k] += p.amp * v;
    }
}

/// Draws event times in [t0, t1] with density proportional to `density(t)` (in [0, 1]).
template <class F>
std::vector<float> scatter(Random& r, int count, float t0, float t1, F density) {
    std::vector<float> ts;
    while (int(ts.size()) < count) {
        float t = r.range(t0, t1);
        if (r.value() <= density(t)) ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    return ts;
}

// ---- a rocket whistle: whoosh and a rising tone --------------------------------------

struct Whistle {
    float length;
    float hz0, hz1, glideTau;  // the tone rises from hz0 to hz1, fast first
    float vibHz, vibDepth;     // the rocket's spin wavers the pitch a little
    float harm2;               // second harmonic, a shriller whistle
    float tone, whoosh;        // levels
    float cut0, cut1;          // the rush's band centre moves with the pitch
    float hold;                // fraction of the length before the fade-out starts
};

Buf whistle(const Whistle& w, uint64_t seed) {
    Buf buf = silence(w.length);
    Noise n(seed);
    SmoothRandom jitter(seed + 1, 14.0f), gust(seed + 2, 6.0f);
    Osc o1, o2;
    Svf breath, rush, ign;
    const float norm = 1.0f - std::exp(-w.length / w.glideTau);
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = timeOf(i);
        float s = (1.0f - std::exp(-t / w.glideTau)) / norm;
        float hz = (w.hz0 + (w.hz1 - w.hz0) * s) *
                   (1.0f + w.vibDepth * std::sin(kTau * w.vibHz * t) + 0.006f * (jitter.next() - 0.5f));
        float env = smooth(0, 0.12f, t) * (1.0f - smooth(w.hold * w.length, w.length, t));
        float x = n.white();
        float tone = o1.sine(hz) + w.harm2 * o2.sine(2 * hz) + 5.0f * breath.band(x, hz, 10.0f);
        float cut = w.cut0 + (w.cut1 - w.cut0) * s;
        float rushV = 2.0f * rush.band(x, cut, 0.8f) * (0.7f + 0.6f * gust.next());
        float rushEnv = rise(t, 0.02f) * decay(t, 0.45f * w.length) * (1.0f - smooth(0.7f * w.length, w.length, t));
        float ignition = ign.low(x, 2500) * 2.0f * decay(t, 0.06f);
        buf[i] = w.tone * env * tone + w.whoosh * (rushEnv * rushV + ignition);
    }
    return buf;
}

// ---- the clips -----------------------------------------------------------------------

Buf whistle1() { return whistle({1.6f, 900, 2600, 0.6f, 9, 0.008f, 0.15f, 0.6f, 0.35f, 700, 2600, 0.45f}, 101); }
Buf whistle2() { return whistle({2.2f, 650, 1900, 0.9f, 7, 0.012f, 0.25f, 0.6f, 0.4f, 500, 2000, 0.5f}, 102); }
Buf whistle3() { return whistle({1.3f, 1400, 3800, 0.35f, 12, 0.006f, 0.1f, 0.65f, 0.3f, 1000, 3500, 0.4f}, 103); }

/// Drives a boom into a soft limit, so its body stands close to its crack the way a near
/// burst fills the ear; small levels are left as they are.
void saturate(Buf& b, float drive) {
    float m = 0;
    for (float x : b) m = std::max(m, std::fabs(x));
    if (m <= 0) return;
    const float norm = 1.0f / std::tanh(drive);
    for (float& x : b) x = norm * std::tanh(drive * x / m);
}

// Bangs are dry: the scenery's surfaces give their echoes, from where they stand.
Buf bang1() {
    Buf b = silence(2.6);
    Boom m;
    m.crack = 0.5f, m.thump = 1.4f, m.thumpTau = 0.25f, m.rumble = 1.0f, m.rumbleTau = 0.45f;
    addBoom(b, m, 201);
    saturate(b, 5.0f);
    return b;
}

Buf bang2() {
    // bigger and farther: a wider, darker crack, a deeper and longer roll, more echoes
    Buf b = silence(3.0);
    Boom m;
    m.crack = 0.6f, m.crackWidth = 0.004f, m.crackTau = 0.02f, m.bright = 3500;
    m.thump = 1.0f, m.thumpHz0 = 80, m.thumpHz1 = 30, m.thumpGlide = 0.12f, m.thumpTau = 0.35f;
    m.rumble = 0.75f, m.rumbleTau = 0.7f, m.rumbleCut0 = 2000, m.rumbleCut1 = 150, m.rumbleSweep = 0.4f;
    m.roll = 0.5f;
    addBoom(b, m, 202);
    saturate(b, 5.0f);
    return b;
}

Buf crackle() {
    Buf b = silence(2.3);
    Boom m;
    m.crack = 0.8f, m.crackWidth = 0.0012f, m.crackTau = 0.008f, m.bright = 10000;
    m.thump = 0.5f, m.thumpHz0 = 150, m.thumpHz1 = 70, m.thumpGlide = 0.05f, m.thumpTau = 0.08f;
    m.rumble = 0.45f, m.rumbleTau = 0.18f, m.rumbleCut0 = 5000, m.rumbleCut1 = 500, m.rumbleSweep = 0.15f;
    m.roll = 0.3f;
    addBoom(b, m, 301);
    // the stars ignite a moment after the burst, crackle densely, then thin out
    auto density = [](float t) { return smooth(0.2f, 0.4f, t) * decay(t - 0.4f, 0.8f); };
    Noise n(302);
    Random& r = n.rng();
    for (float t : scatter(r, 90, 0.2f, 2.05f, density))
        addPop(b, {t, r.range(0.25f, 1.0f), r.range(0.0002f, 0.0005f), r.range(0.0006f, 0.002f),
                   r.range(1500.0f, 6000.0f), r.range(0.1f, 0.5f)},
               n);
    Svf hp;
    Noise bed(303);
    for (size_t i = 0; i < b.size(); ++i) b[i] += 0.03f * density(timeOf(i)) * hp.high(bed.white(), 5000);
    addEchoes(b, {{0.28f, 0.18f, 3000}});
    return b;
}

// ---- a burning fuse: hiss, flame and spitting grains --------------------------------

struct Fuse {
    uint64_t seed;
    float hissHz, hissSweep;  // centre of the hiss band and how far it wanders
    float hiss, air, burn;    // levels of the hiss band, the airy top and the low flame
    float grains;             // powder grains spat per second
    float grainMin, grainMax; // their levels
    float gapMin, gapMax;     // seconds between sputters
};

Buf fuse(const Fuse& u) {
    const float len = 3.5f;
    Buf b = silence(len);
    Noise n(u.seed);
    Random& r = n.rng();
    // sputters: short dips where the burning powder chokes; the seam itself is one
    struct Gap {
        float at, len, depth;
    };
    std::vector<Gap> gaps;
    for (float t = r.range(0.2f, 0.5f); t < len - 0.3f; t += r.range(u.gapMin, u.gapMax))
        gaps.push_back({t, r.range(0.03f, 0.09f), r.range(0.25f, 0.6f)});
    SmoothRandom flick(u.seed + 1, 22.0f), slow(u.seed + 2, 2.5f);
    Svf bp, hp, flame;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float x = n.white();
        float hiss = u.hiss * bp.band(x, u.hissHz + u.hissSweep * slow.next(), 0.9f) + u.air * hp.high(x, 7000);
        float burn = u.burn * darkGain(400) * flame.low(x, 400);
        float f = flick.next();
        float inten = 0.55f + 0.45f * f * f;
        for (const Gap& g : gaps)
            if (t > g.at - 0.02f && t < g.at + g.len + 0.02f)
                inten *= 1.0f - g.depth * smooth(g.at - 0.02f, g.at, t) * (1.0f - smooth(g.at + g.len, g.at + g.len + 0.02f, t));
        b[i] = inten * (hiss + burn);
    }
    // grains of powder spitting out
    for (float t : scatter(r, int(u.grains * len), 0.02f, len - 0.03f, [](float) { return 1.0f; }))
        addPop(b, {t, r.range(u.grainMin, u.grainMax), 0.0002f, r.range(0.0003f, 0.001f), r.range(4000.0f, 8000.0f), 0.3f}, n);
    return b;
}

Buf fuseHiss() { return fuse({401, 3800, 1500, 1.6f, 0.2f, 0.15f, 30, 0.1f, 0.6f, 0.25f, 0.7f}); }
// a cake's fuse: a thinner, brighter hiss that spits and crackles more
Buf fuseBattery() { return fuse({411, 5200, 1800, 1.3f, 0.35f, 0.08f, 75, 0.2f, 0.9f, 0.15f, 0.45f}); }
// a ground firework's short fuse: a soft, low, even burn with few grains
Buf fuseGround() { return fuse({421, 2600, 800, 1.4f, 0.08f, 0.3f, 12, 0.05f, 0.3f, 0.5f, 1.1f}); }

// The hollow ring of a mortar tube after its shot, then the shell rushing away upwards.
struct TubeRing {
    uint64_t seed;
    float ring, ringHz, ringRise, ringTau;          // the tube's ring
    float rushHz, rushSweepHz, sweepFrom, sweepTo;  // the rush's centre sweeps up between these times
    float rush, rushFrom, rushTo, rushDelay, rushTau;
};

void addTubeRing(Buf& b, const TubeRing& r) {
    Noise n(r.seed);
    Svf tube, whoosh;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float x = n.white();
        b[i] += r.ring * 4.0f * tube.band(x, r.ringHz, 5.0f) * rise(t, r.ringRise) * decay(t, r.ringTau);
        float c = r.rushHz + r.rushSweepHz * smooth(r.sweepFrom, r.sweepTo, t);
        b[i] += r.rush * 2.0f * whoosh.band(x, c, 1.0f) * smooth(r.rushFrom, r.rushTo, t) *
                decay(t - r.rushDelay, r.rushTau);
    }
}

Buf tubeShot() {
    Buf b = silence(1.1);
    Boom m;
    m.at = 0.003f, m.crack = 0.6f, m.crackWidth = 0.003f, m.crackTau = 0.012f, m.bright = 4000;
    m.thump = 1.0f, m.thumpHz0 = 95, m.thumpHz1 = 55, m.thumpGlide = 0.04f, m.thumpTau = 0.09f;
    m.rumble = 0.55f, m.rumbleTau = 0.07f, m.rumbleCut0 = 1800, m.rumbleCut1 = 400, m.rumbleSweep = 0.05f;
    m.roll = 0.2f;
    addBoom(b, m, 501);
    addTubeRing(b, {502, 0.8f, 330, 0.003f, 0.05f, 900, 1700, 0.05f, 0.7f, 0.06f, 0.03f, 0.1f, 0.1f, 0.2f});
    addEchoes(b, {{0.23f, 0.22f, 1200}, {0.52f, 0.1f, 800}});
    return b;
}

Buf report() {
    Buf b = silence(1.3);
    Boom m;
    m.crack = 1.0f, m.crackWidth = 0.0009f, m.crackTau = 0.006f, m.bright = 14000;
    m.thump = 0.45f, m.thumpHz0 = 240, m.thumpHz1 = 120, m.thumpGlide = 0.02f, m.thumpTau = 0.035f;
    m.rumble = 0.3f, m.rumbleTau = 0.12f, m.rumbleCut0 = 7000, m.rumbleCut1 = 900, m.rumbleSweep = 0.06f;
    m.roll = 0.2f;
    addBoom(b, m, 601);
    addEchoes(b, {{0.13f, 0.35f, 4500}, {0.31f, 0.22f, 2800}, {0.58f, 0.12f, 1600}, {0.9f, 0.05f, 1000}});
    return b;
}

Buf firecracker() {
    Buf b = silence(2.8);
    Random r(701);
    Boom m;
    m.crack = 1.0f, m.crackWidth = 0.0007f, m.crackTau = 0.005f, m.bright = 14000;
    m.thump = 0.3f, m.thumpHz0 = 320, m.thumpHz1 = 180, m.thumpGlide = 0.01f, m.thumpTau = 0.018f;
    m.rumble = 0.25f, m.rumbleTau = 0.045f, m.rumbleCut0 = 6000, m.rumbleCut1 = 1500, m.rumbleSweep = 0.03f;
    m.roll = 0;
    uint64_t seed = 702;
    for (float t = 0.04f; t < 2.35f;) {
        m.at = t;
        m.gain = r.range(0.45f, 1.0f);
        m.crackTau = r.range(0.004f, 0.008f);
        addBoom(b, m, seed++);
        // now and then two crackers of the string go off almost together
        t += r.value() < 0.15f ? r.range(0.012f, 0.02f) : r.range(0.03f, 0.12f);
    }
    addEchoes(b, {{0.11f, 0.22f, 3500}, {0.27f, 0.1f, 2000}});
    return b;
}

Buf dynamite() {
    Buf b = silence(4.2);
    Boom m;
    m.at = 0.002f, m.crack = 1.0f, m.crackWidth = 0.003f, m.crackTau = 0.025f, m.bright = 9000;
    m.thump = 1.3f, m.thumpHz0 = 75, m.thumpHz1 = 24, m.thumpGlide = 0.15f, m.thumpTau = 0.45f;
    m.rumble = 1.0f, m.rumbleTau = 0.9f, m.rumbleCut0 = 6000, m.rumbleCut1 = 140, m.rumbleSweep = 0.35f;
    m.roll = 0.45f;
    addBoom(b, m, 801);
    // clods and stones coming down
    Noise n(802);
    Random& r = n.rng();
    for (float t : scatter(r, 40, 0.5f, 2.8f, [](float t) { return decay(t - 0.5f, 1.2f); }))
        addPop(b, {t, r.range(0.01f, 0.04f), 0.002f, r.range(0.003f, 0.01f), r.range(300.0f, 900.0f), 0.4f, 1200}, n);
    addEchoes(b, {{0.36f, 0.38f, 2200}, {0.8f, 0.28f, 1300}, {1.4f, 0.18f, 800}, {2.2f, 0.1f, 500}});
    return b;
}

Buf spinnerWhistle() {
    const float len = 3.6f;
    Buf b = silence(len);
    Noise n(901);
    SmoothRandom jitter(902, 10.0f), flick(903, 30.0f);
    Osc o1, o2, o3;
    Svf breath, hp;
    double spin = 0;  // radians of the spinner's turn; it speeds up as it burns
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        spin += kTau * (6.0 + 5.0 * t / len) / kRate;
        float base = 1700 + 900 * smooth(0, 0.7f, t) - 500 * smooth(len - 0.7f, len, t);
        float hz = base * (1.0f + 0.06f * float(std::sin(spin)) + 0.004f * (jitter.next() - 0.5f));
        float env = smooth(0, 0.06f, t) * (1.0f - smooth(len - 0.5f, len, t));
        float near = 0.72f + 0.28f * float(std::sin(spin + 0.6));  // louder when the nozzle faces us
        float x = n.white();
        float tone = o1.sine(hz) + 0.35f * o2.sine(2 * hz) + 0.12f * o3.sine(3 * hz) + 4.0f * breath.band(x, hz, 10.0f);
        float f = flick.next();
        b[i] = env * (0.6f * near * tone + 0.12f * (0.6f + 0.4f * f) * hp.high(x, 3500));
    }
    return b;
}

Buf smokeHiss() {
    Buf b = silence(4.0);
    Noise n(1001);
    SmoothRandom slow(1002, 3.0f), breathe(1003, 0.7f);
    Svf lp, hp, band;
    for (size_t i = 0; i < b.size(); ++i) {
        float x = n.pink();
        float y = hp.high(lp.low(x, 6000), 300);
        float swirl = 3.0f * band.band(n.white(), 900 + 700 * breathe.next(), 1.5f);
        b[i] = (0.85f + 0.15f * slow.next()) * (y + 0.15f * swirl);
    }
    return b;
}

Buf confettiPop() {
    Buf b = silence(1.3);
    Noise n(1101);
    Random& r = n.rng();
    addPop(b, {0.004f, 1.0f, 0.00035f, 0.0025f, 3500, 0.3f}, n);
    Svf air;
    Osc o;
    for (size_t i = indexOf(0.004), k = 0; i < b.size(); ++i, ++k) {
        float t = timeOf(k);
        b[i] += 0.5f * 2.5f * air.band(n.white(), 1800, 1.0f) * rise(t, 0.002f) * decay(t, 0.045f);
        b[i] += 0.35f * decay(t, 0.025f) * o.sine(150 + 50 * decay(t, 0.01f));
    }
    // the paper streamers rustling as they come down
    for (float t : scatter(r, 180, 0.03f, 1.15f, [](float t) { return decay(t, 0.35f); }))
        addPop(b, {t, r.range(0.03f, 0.12f) * decay(t, 0.5f), 0.0001f, r.range(0.0005f, 0.002f),
                   r.range(5000.0f, 10000.0f), 0.5f},
               n);
    addEchoes(b, {{0.09f, 0.18f, 5000}, {0.21f, 0.08f, 3000}});
    return b;
}

Buf sparklerFizz() {
    const float len = 3.0f;
    Buf b = silence(len);
    Noise n(1201);
    Random& r = n.rng();
    SmoothRandom flick(1202, 60.0f);
    Svf hp;
    for (size_t i = 0; i < b.size(); ++i) b[i] = 0.25f * (0.5f + 0.5f * flick.next()) * hp.high(n.white(), 4500);
    // hundreds of burning iron sparks bursting every second: mostly tiny, a few big
    for (float t : scatter(r, int(350 * len), 0.01f, len - 0.01f, [](float) { return 1.0f; })) {
        float u = r.value();
        addPop(b, {t, 0.1f + 0.9f * u * u * u, r.range(0.0001f, 0.0003f), r.range(0.00015f, 0.0008f),
                   r.range(3000.0f, 9000.0f), 0.4f},
               n);
    }
    Svf bright;
    for (float& s : b) s = bright.high(s, 1500);
    return b;
}

// ---- the later catalogue pieces: the shapes above with other values -------------------

Buf palmBoom() {
    // a soft, deep burst, then the heavy gold comets sizzle as they droop and burn out
    Buf b = silence(3.6);
    Boom m;
    m.crack = 0.5f, m.crackWidth = 0.0035f, m.crackTau = 0.016f, m.bright = 4500;
    m.thump = 1.1f, m.thumpHz0 = 90, m.thumpHz1 = 34, m.thumpGlide = 0.1f, m.thumpTau = 0.3f;
    m.rumble = 0.7f, m.rumbleTau = 0.6f, m.rumbleCut0 = 2500, m.rumbleCut1 = 180, m.rumbleSweep = 0.35f;
    addBoom(b, m, 1301);
    Noise n(1302);
    SmoothRandom flick(1303, 18.0f);
    Svf band, hp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float env = smooth(0.15f, 0.5f, t) * (1.0f - smooth(1.6f, 3.4f, t));
        float x = n.white();
        b[i] += 0.09f * env * (0.6f + 0.4f * flick.next()) * (2.0f * band.band(x, 5200, 1.2f) + 0.5f * hp.high(x, 8000));
    }
    addEchoes(b, {{0.4f, 0.3f, 1800}, {0.9f, 0.2f, 1100}, {1.5f, 0.1f, 700}});
    return b;
}

Buf candleCrackle() {
    // one star breaking up into a short, dense cloud of pops, close to the ground
    Buf b = silence(1.4);
    Noise n(1401);
    Random& r = n.rng();
    auto density = [](float t) { return smooth(0.0f, 0.08f, t) * decay(t - 0.08f, 0.35f); };
    for (float t : scatter(r, 120, 0.005f, 1.1f, density))
        addPop(b, {t, r.range(0.3f, 1.0f), r.range(0.0002f, 0.0004f), r.range(0.0005f, 0.0015f),
                   r.range(2000.0f, 7000.0f), r.range(0.1f, 0.4f)},
               n);
    addEchoes(b, {{0.17f, 0.2f, 3500}, {0.4f, 0.08f, 2000}});
    return b;
}

Buf smokeRoar() {
    // a bigger canister than the smoke bomb's: a lower, throatier rush
    Buf b = silence(4.0);
    Noise n(1501);
    SmoothRandom slow(1502, 2.0f), breathe(1503, 0.5f);
    Svf lp, hp, band;
    for (size_t i = 0; i < b.size(); ++i) {
        float x = n.pink();
        float y = hp.high(lp.low(x, 3500), 180);
        float swirl = 3.0f * band.band(n.white(), 550 + 400 * breathe.next(), 1.2f);
        b[i] = (0.8f + 0.2f * slow.next()) * (y + 0.25f * swirl);
    }
    return b;
}

Buf fanShot() {
    // a narrower tube than the cakes': a higher, shorter pop and a quick rush away
    Buf b = silence(0.8);
    Boom m;
    m.at = 0.003f, m.crack = 0.7f, m.crackWidth = 0.002f, m.crackTau = 0.008f, m.bright = 6000;
    m.thump = 0.8f, m.thumpHz0 = 140, m.thumpHz1 = 80, m.thumpGlide = 0.03f, m.thumpTau = 0.06f;
    m.rumble = 0.4f, m.rumbleTau = 0.05f, m.rumbleCut0 = 2500, m.rumbleCut1 = 600, m.rumbleSweep = 0.04f;
    m.roll = 0.1f;
    addBoom(b, m, 1601);
    addTubeRing(b, {1602, 0.7f, 480, 0.002f, 0.035f, 1200, 2200, 0.03f, 0.45f, 0.07f, 0.02f, 0.06f, 0.06f, 0.14f});
    addEchoes(b, {{0.19f, 0.2f, 1500}, {0.43f, 0.08f, 900}});
    return b;
}

// ---- the night between shows: wind in the grass and crickets far off -----------------

Buf nightAir() {
    const float len = 12.0f, seam = 1.0f;  // made a second long, folded back for a seamless loop
    Buf b = silence(len + seam);
    Noise n(1301);
    Random& r = n.rng();
    SmoothRandom gust(1302, 0.15f), flutter(1303, 1.2f);
    Svf low, band;
    for (size_t i = 0; i < b.size(); ++i) {
        float g = gust.next();
        float x = n.pink();
        float cut = 350 + 500 * g;
        b[i] = (0.25f + 0.75f * g * g) * (0.9f * low.low(x, cut) + 0.25f * (0.5f + 0.5f * flutter.next()) * band.band(x, 1200, 0.7f));
    }
    // a few crickets, each with its own pitch and pace: chirps of three or four pulses
    for (int c = 0; c < 4; ++c) {
        const float hz = r.range(4200.0f, 5200.0f), level = r.range(0.05f, 0.12f), every = r.range(0.55f, 1.0f);
        const int pulses = 3 + (r.value() < 0.5f ? 1 : 0);
        Osc o;
        for (float t = r.range(0.0f, every); t < len + seam - 0.2f; t += every * r.range(0.9f, 1.1f)) {
            for (int p = 0; p < pulses; ++p) {
                const float at = t + 0.032f * float(p);
                const size_t i0 = indexOf(at), n0 = indexOf(0.016);
                for (size_t k = 0; k < n0 && i0 + k < b.size(); ++k) {
                    float u = float(k) / float(n0);
                    b[i0 + k] += level * std::sin(3.14159265f * u) * o.sine(hz);
                }
            }
        }
    }
    // far off, the highs have gone into the air
    Svf dark;
    for (float& x : b) x = dark.low(x, 6500);
    const size_t ns = indexOf(seam), nl = indexOf(len);
    for (size_t i = 0; i < ns; ++i) {
        float w = std::sin(0.5f * 3.14159265f * float(i) / float(ns));
        b[i] = b[i] * w + b[nl + i] * std::sqrt(std::max(0.0f, 1.0f - w * w));
    }
    b.resize(nl);
    return b;
}


}  // namespace

void registerFireworkSounds() {
    // Inside the function, so a caller's static initialiser in another file finds it built.
    // Bangs are the loudest clips; hisses sit well below them. Loopable clips have short fades.
    static const eng::SoundRecipe kRecipes[] = {
        // a launch whistles well below the burst: near, the burst is 10 dB and more above it
        {"whistle1", whistle1, 0.35f, 0.004f, 0.05f},
        {"whistle2", whistle2, 0.35f, 0.004f, 0.05f},
        {"whistle3", whistle3, 0.35f, 0.004f, 0.05f},
        {"bang1", bang1, 0.95f, 0.0015f, 0.1f},
        {"bang2", bang2, 0.95f, 0.0015f, 0.1f},
        {"crackle", crackle, 0.9f, 0.0015f, 0.08f},
        {"fuse_hiss", fuseHiss, 0.55f, 0.012f, 0.012f},
        {"tube_shot", tubeShot, 0.9f, 0.0015f, 0.08f},
        {"report", report, 0.9f, 0.001f, 0.08f},
        {"firecracker", firecracker, 0.9f, 0.0015f, 0.08f},
        {"dynamite", dynamite, 0.97f, 0.0015f, 0.15f},
        {"spinner_whistle", spinnerWhistle, 0.75f, 0.004f, 0.05f},
        {"smoke_hiss", smokeHiss, 0.35f, 0.25f, 0.9f},
        {"confetti_pop", confettiPop, 0.8f, 0.001f, 0.08f},
        {"sparkler_fizz", sparklerFizz, 0.55f, 0.01f, 0.01f},
        {"palm_boom", palmBoom, 0.93f, 0.0015f, 0.12f},
        {"candle_crackle", candleCrackle, 0.8f, 0.001f, 0.06f},
        {"smoke_roar", smokeRoar, 0.38f, 0.25f, 0.9f},
        {"fan_shot", fanShot, 0.85f, 0.0015f, 0.06f},
        {"fuse_battery", fuseBattery, 0.55f, 0.012f, 0.012f},
        {"fuse_ground", fuseGround, 0.4f, 0.012f, 0.012f},
        {"night_air", nightAir, 0.5f, 0.002f, 0.002f},
    };
    for (const eng::SoundRecipe& r : kRecipes) eng::registerSound(r);
}
