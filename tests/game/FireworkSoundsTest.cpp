// The synthesised clips, measured the way a person would judge them: long enough, loud
// but not clipped, no DC, no click at either end; whistles rise in pitch, bangs put their
// energy up front and low, crackles are full of separate snaps. One table, one row a clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "effects/FireworkSounds.h"
#include "engine/assets/SoundSynth.h"

namespace {

// Every test here reads the registry the game fills at start-up.
const bool kRegistered = (registerFireworkSounds(), true);

constexpr double kPi = 3.14159265358979323846;

// A zero or false in the later columns turns that check off for the row, while the length limits
// and the clean-signal checks apply to each row. Crackles leave earlyWindow at 0 because their
// energy is spread over the clip.
struct ClipCase {
    // Serves twice: as the key given to synthesizeSound and as the suffix of the test's name, so
    // it must be unique and made of letters, digits and underscores.
    const char* name;
    double minSeconds, maxSeconds;
    bool rises;            // a whistle: the dominant pitch climbs
    double earlyWindow;    // > 0: a bang, most energy within this many seconds
    double minLowShare;    // share of energy below 200 Hz a bang must have
    int minTransients;     // snaps counted after the first 0.25 s
};

// The set of names here must equal the registry's, which KnowsExactlyTheTabledClips checks, so a
// newly registered sound needs a row and a removed one must lose its row.
const ClipCase kClips[] = {
    // name              min   max   rises  early  low   snaps
    {"whistle1",         1.2,  2.5,  true,  0,     0,    0},
    {"whistle2",         1.2,  2.5,  true,  0,     0,    0},
    {"whistle3",         1.2,  2.5,  true,  0,     0,    0},
    {"bang1",            2.0,  3.0,  false, 0.3,   0.2,  0},
    {"bang2",            2.0,  3.0,  false, 0.5,   0.2,  0},
    {"crackle",          1.8,  2.6,  false, 0,     0,    24},
    {"fuse_hiss",        3.0,  4.0,  false, 0,     0,    0},
    {"tube_shot",        0.6,  1.5,  false, 0.3,   0.2,  0},
    {"report",           0.8,  1.6,  false, 0.3,   0,    0},
    {"firecracker",      1.5,  3.5,  false, 0,     0,    20},
    {"dynamite",         3.0,  5.0,  false, 0.5,   0.2,  0},
    {"spinner_whistle",  2.5,  4.5,  false, 0,     0,    0},
    {"smoke_hiss",       2.5,  5.0,  false, 0,     0,    0},
    {"confetti_pop",     0.8,  1.6,  false, 0.2,   0,    0},
    {"sparkler_fizz",    2.0,  4.0,  false, 0,     0,    0},
    {"palm_boom",        3.0,  4.0,  false, 0.5,   0.2,  0},
    {"candle_crackle",   1.0,  1.8,  false, 0,     0,    10},
    {"smoke_roar",       2.5,  5.0,  false, 0,     0,    0},
    {"fan_shot",         0.5,  1.2,  false, 0.3,   0.2,  0},
    {"fuse_battery",     3.0,  4.0,  false, 0,     0,    0},
    {"fuse_ground",      3.0,  4.0,  false, 0,     0,    0},
    {"night_air",        10.0, 14.0, false, 0,     0,    0},
};

// Sum of squared samples over the half-open range from..to. The end is clamped to the clip, so a
// window longer than the clip is harmless and a start past the end gives 0.
double energy(const std::vector<float>& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) e += double(s[i]) * s[i];
    return e;
}

/// Frequency (Hz) with the most energy in [lo, hi] over a Hann-windowed stretch.
double dominantHz(const std::vector<float>& s, int rate, size_t from, size_t n, double lo, double hi) {
    double best = 0, bestHz = 0;
    // Tries one frequency every 10 Hz by direct correlation. With 4096 samples at 44100 Hz the
    // Hann window's peak is about 43 Hz wide, so a tone cannot slip between two steps.
    for (double hz = lo; hz <= hi; hz += 10) {
        double w = 2 * kPi * hz / rate, re = 0, im = 0;
        for (size_t k = 0; k < n && from + k < s.size(); ++k) {
            // The window divides by n - 1, so n must be at least 2. It tapers both ends of the
            // stretch to zero, which keeps the cut edges from smearing energy over other
            // frequencies.
            double win = 0.5 - 0.5 * std::cos(2 * kPi * double(k) / double(n - 1));
            re += win * s[from + k] * std::cos(w * double(k));
            im += win * s[from + k] * std::sin(w * double(k));
        }
        // The comparison is strict, so a tie keeps the lower frequency and pure silence leaves the
        // result at 0.
        if (re * re + im * im > best) best = re * re + im * im, bestHz = hz;
    }
    return bestHz;
}

/// Share of the energy below `hz`, through a fourth-order low-pass (two Butterworth biquads).
double lowShare(const std::vector<float>& s, int rate, double hz) {
    // The divisor 2 * sqrt(0.5) sets the filter's Q to about 0.707, the Butterworth value. Each
    // pass halves the power at `hz`, so two passes leave a quarter of it there.
    double w = 2 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2 * std::sqrt(0.5));
    // The coefficients are already divided by 1 + alpha. The third feed-forward one equals the
    // first, which is why b0 appears twice in the filter step.
    double b0 = (1 - c) / 2 / (1 + alpha), b1 = (1 - c) / (1 + alpha), a1 = -2 * c / (1 + alpha),
           a2 = (1 - alpha) / (1 + alpha);
    std::vector<double> y(s.begin(), s.end());
    for (int pass = 0; pass < 2; ++pass) {
        // The delay line restarts at zero for the second pass, which filters the first pass's
        // output in place.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            // The order matters: the old x1 and y1 move back first, and x1 must take the input v
            // before v is overwritten with the output.
            x2 = x1, x1 = v, y2 = y1, y1 = out, v = out;
        }
    }
    double low = 0;
    for (double v : y) low += v * v;
    // The floor on the divisor turns a silent clip into a share of 0 instead of a division by
    // zero.
    return low / std::max(1e-12, energy(s, 0, s.size()));
}

/// Snaps: 1 ms blocks whose peak jumps above four times the mean level of the 20 ms before,
/// at least 8 ms after the previous snap.
int countTransients(const std::vector<float>& s, int rate, double after) {
    // Integer division: 44100 Hz gives 44 samples, slightly under a millisecond. The rate must be
    // at least 1000, since a block of 0 would keep the next loop from advancing.
    const size_t block = size_t(rate / 1000);
    std::vector<float> peak;
    for (size_t i = 0; i + block <= s.size(); i += block) {
        float m = 0;
        for (size_t k = 0; k < block; ++k) m = std::max(m, std::fabs(s[i + k]));
        peak.push_back(m);
    }
    // Starting at -100 means the 8-block gap cannot suppress a snap in the very first block.
    int count = 0, last = -100;
    for (int b = int(after * 1000); b < int(peak.size()); ++b) {
        double mean = 0;
        // Near the start, where fewer than 20 blocks precede b, the first block stands in for the
        // missing ones.
        for (int k = b - 20; k < b; ++k) mean += peak[size_t(std::max(0, k))];
        mean /= 20;
        // With a mean of 0.05 the block must peak above 0.2. The fixed 0.03 floor keeps tiny
        // ripples after near silence from counting as snaps.
        if (peak[size_t(b)] > 4 * mean && peak[size_t(b)] > 0.03f && b - last >= 8) ++count, last = b;
    }
    return count;
}

// GoogleTest finds this through the argument's namespace, so it has to stay beside ClipCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class SoundClip : public testing::TestWithParam<ClipCase> {};

TEST_P(SoundClip, IsCleanAndAsLongAsItsKind) {
    const ClipCase& c = GetParam();
    eng::ClipPtr clip = eng::synthesizeSound(c.name);
    ASSERT_NE(clip, nullptr);
    const std::vector<float>& s = clip->samples;
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_GE(clip->length(), c.minSeconds);
    EXPECT_LE(clip->length(), c.maxSeconds);

    float peak = 0;
    double sum = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v)), sum += v;
    double rms = std::sqrt(energy(s, 0, s.size()) / double(s.size()));
    EXPECT_LE(peak, 0.99f);
    EXPECT_GE(peak, 0.3f) << "too quiet";
    EXPECT_GE(rms, 0.01) << "nearly silent";
    // The mean sample value is the DC offset; at most a thousandth of full scale is let through.
    EXPECT_LT(std::fabs(sum / double(s.size())), 1e-3) << "DC offset";
    // the fades: the first and last 32 samples rise from and fall to nothing
    for (size_t i = 0; i < 32; ++i) {
        // The limit widens by 0.01 a sample, from 0.02 at the edge to 0.33 at sample 31.
        EXPECT_LE(std::fabs(s[i]), 0.02f + 0.01f * float(i)) << "click at the start, sample " << i;
        EXPECT_LE(std::fabs(s[s.size() - 1 - i]), 0.02f + 0.01f * float(i)) << "click at the end";
    }
    // Stricter than the loop above, which would let the edge sample reach 0.02.
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
}

TEST_P(SoundClip, HasTheShapeOfItsKind) {
    const ClipCase& c = GetParam();
    eng::ClipPtr clip = eng::synthesizeSound(c.name);
    ASSERT_NE(clip, nullptr);
    const std::vector<float>& s = clip->samples;
    const int rate = clip->sampleRate;
    if (c.rises) {
        const size_t n = 4096;
        // Both stretches are 4096 samples, about 93 ms. Even in a 1.2 s whistle the later one
        // starts at 0.78 s and ends well inside the clip.
        double early = dominantHz(s, rate, size_t(0.12 * double(s.size())), n, 300, 6000);
        double late = dominantHz(s, rate, size_t(0.65 * double(s.size())), n, 300, 6000);
        // An early pitch of 1000 Hz has to be followed by one above 1300 Hz.
        EXPECT_GT(late, 1.3 * early) << "pitch " << early << " Hz then " << late << " Hz";
    }
    if (c.earlyWindow > 0) {
        double share = energy(s, 0, size_t(c.earlyWindow * rate)) / energy(s, 0, s.size());
        EXPECT_GT(share, 0.5) << "energy in the first " << c.earlyWindow << " s";
    }
    if (c.minLowShare > 0) {
        EXPECT_GT(lowShare(s, rate, 200), c.minLowShare) << "low end";
    }
    if (c.minTransients > 0) {
        EXPECT_GE(countTransients(s, rate, 0.25), c.minTransients);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundClip, testing::ValuesIn(kClips),
                         [](const testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

TEST(FireworkSounds, KnowsExactlyTheTabledClips) {
    std::set<std::string> names;
    for (const ClipCase& c : kClips) names.insert(c.name);
    std::vector<std::string> listed = eng::soundNames();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), names);
    // The set above hides duplicates, so the raw list's length is compared as well.
    EXPECT_EQ(listed.size(), names.size()) << "a name listed twice";
    EXPECT_EQ(eng::synthesizeSound("no_such_sound"), nullptr);
    EXPECT_EQ(eng::findSound("no_such_sound"), nullptr);
    EXPECT_EQ(eng::synthesizeSound(""), nullptr);
}

TEST(FireworkSounds, IsDeterministicAndFindSoundShares) {
    for (const std::string& name : eng::soundNames()) {
        eng::ClipPtr a = eng::synthesizeSound(name), b = eng::synthesizeSound(name);
        ASSERT_TRUE(a && b);
        // Samples are compared exactly, so a clip may not depend on shared random state or on what
        // was synthesised before it.
        EXPECT_EQ(a->samples, b->samples) << name;
        eng::ClipPtr f = eng::findSound(name);
        // This compares pointers, not samples: the second call must hand back the same clip
        // object.
        EXPECT_EQ(f, eng::findSound(name)) << "findSound makes a clip once";
        EXPECT_EQ(f->samples, a->samples) << name;
    }
}

TEST(FireworkSounds, ClipsOfOneKindDiffer) {
    auto w1 = eng::findSound("whistle1"), w2 = eng::findSound("whistle2"), w3 = eng::findSound("whistle3");
    // Different lengths already prove different clips. The pairs below compare the samples
    // themselves.
    EXPECT_NE(w1->samples.size(), w2->samples.size());
    EXPECT_NE(w2->samples.size(), w3->samples.size());
    EXPECT_NE(eng::findSound("bang1")->samples, eng::findSound("bang2")->samples);
    EXPECT_NE(eng::findSound("fuse_hiss")->samples, eng::findSound("fuse_battery")->samples);
    EXPECT_NE(eng::findSound("fuse_hiss")->samples, eng::findSound("fuse_ground")->samples);
}

}  // namespace
