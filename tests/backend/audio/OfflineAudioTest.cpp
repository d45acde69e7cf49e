// The audio output, heard through OpenAL Soft's loopback device: frames of voices go in,
// stereo samples come out. Checks what a listener would notice: a bang sounds and dies
// away, pause is silence and picks up where it left off, a voice that is gone is quiet,
// sounds come from the side they are on, far sounds are softer, and two runs of the same
// frames give the same samples bit for bit.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/al/AlAudioOutput.h"
#include "backend/al/OfflineAudio.h"
#include "effects/FireworkSounds.h"
#include "engine/assets/SoundSynth.h"
#include "engine/math/Random.h"

namespace {

// The fireworks' clips are what the output plays in the game, so they are the test signals.
const bool kRegistered = (registerFireworkSounds(), true);

using backend::OfflineAudioOutput;
using eng::AudioFrame;
using eng::Vec3;
using eng::Voice;

constexpr int kRate = 44100;
constexpr double kDt = 1.0 / 60.0;
constexpr size_t kFrame = 735;  // stereo frames a 1/60 s frame mixes at 44100 Hz

/// A steady probe: a second of looping white noise, for level and balance measurements.
eng::ClipPtr probe() {
    static eng::ClipPtr clip = [] {
        auto c = std::make_shared<eng::AudioClip>();
        c->name = "probe";
        eng::Random r(7);
        for (int i = 0; i < kRate; ++i) c->samples.push_back(0.25f * (r.value() * 2 - 1));
        return c;
    }();
    return clip;
}

Voice voice(uint64_t id, eng::ClipPtr clip, double playhead = 0) {
    Voice v;
    v.id = id;
    v.clip = std::move(clip);
    v.playhead = playhead;
    return v;
}

/// Mixes `frames` frames of 1/60 s, frame k being what `at(k)` gives.
std::vector<float> mix(int frames, const std::function<AudioFrame(int)>& at) {
    std::string why;
    auto out = OfflineAudioOutput::create(kRate, &why);
    EXPECT_NE(out, nullptr) << why;
    if (!out) return {};
    for (int k = 0; k < frames; ++k) out->submit(at(k), kDt);
    return out->samples();
}

/// Energy of stereo frames [from, to) in both channels, or in one (0 left, 1 right).
double energy(const std::vector<float>& s, size_t from, size_t to, int channel = -1) {
    double e = 0;
    for (size_t f = from; f < to && 2 * f + 1 < s.size(); ++f)
        for (int c = 0; c < 2; ++c)
            if (channel < 0 || channel == c) e += double(s[2 * f + c]) * s[2 * f + c];
    return e;
}

float peak(const std::vector<float>& s, size_t from, size_t to) {
    float m = 0;
    for (size_t i = 2 * from; i < 2 * to && i < s.size(); ++i) m = std::max(m, std::fabs(s[i]));
    return m;
}

TEST(OfflineAudio, ABangSoundsThenDiesAway) {
    eng::ClipPtr bang = eng::findSound("bang1");
    ASSERT_NE(bang, nullptr);
    const int frames = 180;  // 3 s: the clip's 2.6 s and some silence after
    auto s = mix(frames, [&](int k) {
        AudioFrame f;
        f.voices.push_back(voice(1, bang, k * kDt));
        return f;
    });
    ASSERT_EQ(s.size(), 2 * kFrame * frames);
    const size_t sec = kRate;
    double first = energy(s, 0, sec * 3 / 10), mid = energy(s, sec, sec * 13 / 10),
           late = energy(s, sec * 2, sec * 23 / 10);
    EXPECT_GT(peak(s, 0, sec / 10), 0.2f) << "the burst is loud";
    EXPECT_LE(peak(s, 0, s.size() / 2), 1.0f);
    EXPECT_GT(first, 20 * mid) << "the boom decays";
    EXPECT_GT(mid, late) << "and keeps decaying";
    EXPECT_EQ(peak(s, size_t(2.7 * sec), s.size() / 2), 0.0f) << "after the clip, silence";
}

/// A little show: a rocket whistle moving across, a bang, a looping hiss under a turning
/// listener, a pitch change; enough to exercise every path of the output.
AudioFrame show(int k) {
    AudioFrame f;
    f.listenerPosition = {0, 1, -5};
    f.listenerRotation = eng::Quat::euler(0, float(k), 0);
    f.masterVolume = 0.8f;
    if (k < 90) {
        Voice w = voice(10, eng::findSound("whistle1"), k * kDt);
        w.spatialBlend = 0.5f, w.minDistance = 10, w.maxDistance = 350;
        w.position = {-20 + float(k), 5 + float(k), 30};
        f.voices.push_back(w);
    }
    if (k >= 30) {
        Voice b = voice(11, eng::findSound("bang2"), (k - 30) * kDt);
        b.spatialBlend = 1, b.position = {40, 60, 80}, b.minDistance = 20, b.maxDistance = 250;
        f.voices.push_back(b);
    }
    Voice h = voice(12, eng::findSound("fuse_hiss"), k * kDt * 1.5);
    h.loop = true, h.pitch = 1.5f, h.volume = 0.5f, h.spatialBlend = 0.75f, h.position = {1, 0, 0};
    f.voices.push_back(h);
    return f;
}

TEST(OfflineAudio, TwoRunsOfTheSameFramesAreBitIdentical) {
    auto a = mix(150, show);
    auto b = mix(150, show);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_GT(energy(a, 0, a.size() / 2), 1.0);

    // two outputs alive at once, fed in turns, still each give the same mix
    auto x = OfflineAudioOutput::create(kRate), y = OfflineAudioOutput::create(kRate);
    ASSERT_TRUE(x && y);
    for (int k = 0; k < 150; ++k) x->submit(show(k), kDt), y->submit(show(k), kDt);
    EXPECT_EQ(x->samples(), a);
    EXPECT_EQ(y->samples(), a);
}

TEST(OfflineAudio, APausedFrameIsSilentAndPlayResumesInPlace) {
    // the engine holds every playhead while paused, so frames 10..19 repeat frame 10's playhead
    auto paused = mix(40, [](int k) {
        AudioFrame f;
        f.paused = k >= 10 && k < 20;
        int played = k < 10 ? k : (k < 20 ? 10 : k - 10);
        f.voices.push_back(voice(1, probe(), played * kDt));
        // a voice that starts during the pause waits for its end
        if (k >= 15) f.voices.push_back(voice(2, eng::findSound("report"), (k < 20 ? 0 : k - 20) * kDt));
        return f;
    });
    auto straight = mix(30, [](int k) {
        AudioFrame f;
        f.voices.push_back(voice(1, probe(), k * kDt));
        if (k >= 10) f.voices.push_back(voice(2, eng::findSound("report"), (k - 10) * kDt));
        return f;
    });
    ASSERT_EQ(paused.size(), 2 * kFrame * 40);
    EXPECT_GT(energy(paused, 0, 10 * kFrame), 1.0);
    EXPECT_EQ(peak(paused, 10 * kFrame, 20 * kFrame), 0.0f) << "paused frames are silent";
    // with the paused stretch cut out, the mix is the one that never paused
    std::vector<float> cut(paused.begin(), paused.begin() + 2 * 10 * kFrame);
    cut.insert(cut.end(), paused.begin() + 2 * 20 * kFrame, paused.end());
    ASSERT_EQ(cut.size(), straight.size());
    double diff = 0;
    for (size_t i = 0; i < cut.size(); ++i) diff = std::max(diff, double(std::fabs(cut[i] - straight[i])));
    EXPECT_LT(diff, 1e-6);
}

TEST(OfflineAudio, AVoiceWhoseIdDisappearsStops) {
    std::string why;
    auto out = OfflineAudioOutput::create(kRate, &why);
    ASSERT_NE(out, nullptr) << why;
    for (int k = 0; k < 30; ++k) {
        AudioFrame f;
        if (k < 10) f.voices.push_back(voice(1, probe(), k * kDt));
        f.voices.push_back(voice(2, eng::findSound("bang1"), 5.0));  // a one-shot already over: silent
        out->submit(f, kDt);
        EXPECT_EQ(out->mixer().sourceCount(), k < 10 ? 2u : 1u) << "frame " << k;
    }
    const auto& s = out->samples();
    EXPECT_GT(energy(s, 0, 10 * kFrame), 1.0);
    EXPECT_EQ(peak(s, 10 * kFrame, 30 * kFrame), 0.0f);
}

TEST(OfflineAudio, ANewVoiceStartsAtItsPlayhead) {
    // heard from 1 s on, a voice first listed at playhead 1 s sounds like one listed from 0
    auto whole = mix(120, [](int k) {
        AudioFrame f;
        f.voices.push_back(voice(1, eng::findSound("crackle"), k * kDt));
        return f;
    });
    auto late = mix(60, [](int k) {
        AudioFrame f;
        f.voices.push_back(voice(7, eng::findSound("crackle"), 1.0 + k * kDt));
        return f;
    });
    ASSERT_EQ(late.size(), whole.size() / 2);
    // OpenAL fades a voice started mid-clip in over its first mix block (no click); after
    // that block the two mixes are the same sound
    const size_t ramp = 2 * 1024;
    double diff = 0;
    for (size_t i = 0; i < late.size(); ++i) {
        float a = late[i], b = whole[late.size() + i];
        if (i < ramp)
            EXPECT_LE(std::fabs(a), std::fabs(b) + 1e-6f) << "fading in, frame " << i / 2;
        else
            diff = std::max(diff, double(std::fabs(a - b)));
    }
    EXPECT_LT(diff, 1e-6);
    EXPECT_GT(energy(late, 0, late.size() / 2), 0.1);
}

constexpr double kNone = std::numeric_limits<double>::infinity();  // nothing at all on the left

struct SideCase {
    const char* what;
    Vec3 listenerEuler;
    Vec3 position;
    float blend;
    double minRightOverLeft, maxRightOverLeft;  // energy ratio of the channels
};

const SideCase kSides[] = {
    // what                          listener       voice at          blend  R/L from  to
    {"right of the listener",        {0, 0, 0},     {10, 0, 0},       1.0f,  50,       kNone},
    {"left of the listener",         {0, 0, 0},     {-10, 0, 0},      1.0f,  0,        0.02},
    {"ahead",                        {0, 0, 0},     {0, 0, 10},       1.0f,  0.99,     1.01},
    {"flat 2D, wherever it is",      {0, 0, 0},     {10, 0, 0},       0.0f,  0.99,     1.01},
    {"half blended leans right",     {0, 0, 0},     {10, 0, 0},       0.5f,  2,        50},
    {"turned right, -z is right",    {0, 90, 0},    {0, 0, -10},      1.0f,  50,       kNone},
    {"turned right, +z is left",     {0, 90, 0},    {0, 0, 10},       1.0f,  0,        0.02},
    {"turned right, +x is ahead",    {0, 90, 0},    {10, 0, 0},       1.0f,  0.99,     1.01},
    {"rolled over, right is left",   {0, 0, 180},   {10, 0, 0},       1.0f,  0,        0.02},
    {"looking down, right stays",    {60, 0, 0},    {10, 0, 0},       1.0f,  50,       kNone},
};

void PrintTo(const SideCase& c, std::ostream* os) { *os << c.what; }

class Side : public testing::TestWithParam<SideCase> {};

TEST_P(Side, ASoundComesFromItsSide) {
    const SideCase& c = GetParam();
    auto s = mix(20, [&](int k) {
        AudioFrame f;
        f.listenerRotation = eng::Quat::euler(c.listenerEuler);
        Voice v = voice(1, probe(), k * kDt);
        v.loop = true, v.spatialBlend = c.blend, v.position = c.position, v.minDistance = 10;
        f.voices.push_back(v);
        return f;
    });
    double l = energy(s, 0, s.size() / 2, 0), r = energy(s, 0, s.size() / 2, 1);
    ASSERT_GT(l + r, 1.0);
    double ratio = l > 0 ? r / l : kNone;
    EXPECT_GE(ratio, c.minRightOverLeft);
    EXPECT_LE(ratio, c.maxRightOverLeft);
}

INSTANTIATE_TEST_SUITE_P(Spatial, Side, testing::ValuesIn(kSides), [](const testing::TestParamInfo<SideCase>& i) {
    std::string n = i.param.what;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

struct DistanceCase {
    float distance, blend;
    double gain;  // expected amplitude against the same voice at its minimum distance
};

const DistanceCase kDistances[] = {
    {5, 1, 1},        // inside the minimum distance: full volume
    {10, 1, 1},
    {40, 1, 0.25},    // inverse: min / distance
    {100, 1, 0.1},
    {500, 1, 0.02},   // the maximum distance
    {2000, 1, 0.02},  // no further attenuation beyond it
    {100, 0, 1},      // flat 2D voices ignore distance
    {100, 0.5, 0.55}, // half blended: halfway between 1 and 0.1
};

TEST(OfflineAudio, FarSoundsAreSofterUpToTheMaximumDistance) {
    auto level = [](float distance, float blend) {
        auto s = mix(20, [&](int k) {
            AudioFrame f;
            Voice v = voice(1, probe(), k * kDt);
            v.loop = true, v.spatialBlend = blend, v.position = {0, 0, distance}, v.minDistance = 10,
            v.maxDistance = 500;
            f.voices.push_back(v);
            return f;
        });
        return std::sqrt(energy(s, 0, s.size() / 2));
    };
    for (const DistanceCase& c : kDistances) {
        double ref = level(10, c.blend);
        ASSERT_GT(ref, 0);
        EXPECT_NEAR(level(c.distance, c.blend) / ref, c.gain, 0.02 * c.gain + 1e-3)
            << "at " << c.distance << " m, blend " << c.blend;
    }
}

TEST(OfflineAudio, MixesExactTimeOverAnyFrameRate) {
    struct Case {
        double dt;
        int frames;
        size_t expect;
    };
    const Case cases[] = {{1.0 / 60, 60, 44100}, {1.0 / 61, 61, 44100}, {0.0101, 99, 44096}, {1.0 / 7, 7, 44100},
                          {0.25, 3, 33075}, {0, 10, 0}};
    for (const Case& c : cases) {
        auto out = OfflineAudioOutput::create(kRate);
        ASSERT_NE(out, nullptr);
        for (int k = 0; k < c.frames; ++k) out->submit(AudioFrame{}, c.dt);
        EXPECT_EQ(out->frames(), c.expect) << "dt " << c.dt;
    }
}

TEST(OfflineAudio, SharesOneBufferPerClipAndRestartsOnANewClip) {
    auto out = OfflineAudioOutput::create(kRate);
    ASSERT_NE(out, nullptr);
    AudioFrame f;
    f.voices = {voice(1, eng::findSound("bang1")), voice(2, eng::findSound("bang1")), voice(3, probe())};
    out->submit(f, kDt);
    EXPECT_EQ(out->mixer().sourceCount(), 3u);
    EXPECT_EQ(out->mixer().bufferCount(), 2u);
    f.voices = {voice(1, eng::findSound("bang2"))};  // same id, other clip
    out->submit(f, kDt);
    EXPECT_EQ(out->mixer().sourceCount(), 1u);
    EXPECT_EQ(out->mixer().bufferCount(), 3u) << "buffers stay while their clips live";
}

TEST(OfflineAudio, WritesItsMixAsAStereoWav) {
    const char* d = std::getenv("FW_TEST_TMP");
    auto dir = d && *d ? std::filesystem::path(d) : std::filesystem::temp_directory_path() / "fw_tests";
    std::filesystem::create_directories(dir);
    auto out = OfflineAudioOutput::create(kRate);
    ASSERT_NE(out, nullptr);
    for (int k = 0; k < 60; ++k) out->submit(show(k), kDt);
    const auto path = dir / "offline_show.wav";
    std::string why;
    ASSERT_TRUE(out->writeWav(path.string(), &why)) << why;
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 60u * kFrame * 4u);
    out->clearSamples();
    EXPECT_EQ(out->frames(), 0u);
}

TEST(DeviceAudio, OpensSomethingWithoutASoundCard) {
    std::string note;
    auto out = backend::AlAudioOutput::createDeviceOutput(&note);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(note.empty());
    for (int k = 0; k < 5; ++k) out->submit(show(k), kDt);
}

TEST(NullAudio, TakesFramesAndCountsThem) {
    backend::NullAudioOutput out;
    out.submit(show(0), 0.5);
    out.submit(show(1), 0.25);
    EXPECT_EQ(out.frames(), 2u);
    EXPECT_DOUBLE_EQ(out.seconds(), 0.75);
}

}  // namespace

namespace {

TEST(OfflineAudio, WrittenPeaksBendUnderFullScaleInsteadOfClipping) {
    struct Case {
        float in, lo, hi;
    };
    const Case cases[] = {{0, 0, 0},          {0.5f, 0.5f, 0.5f},   {-0.8f, -0.8f, -0.8f}, {1.0f, 0.9f, 0.99f},
                          {-1.5f, -1.0f, -0.98f}, {40, 0.999f, 1.0f}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        float y = backend::softLimit(c.in);
        EXPECT_GE(y, c.lo) << c.in;
        EXPECT_LE(y, c.hi) << c.in;
    }
    float last = -2;
    for (float x = -3; x <= 3; x += 0.001f) {
        float y = backend::softLimit(x);
        if (std::fabs(x) < 1.5f)
            EXPECT_GT(y, last) << "rises steadily at " << x;
        else
            EXPECT_GE(y, last) << x;
        EXPECT_LE(std::fabs(y), 1.0f);
        last = y;
    }
}

}  // namespace
