// Sound in space, heard the way a player hears it: a world with a listener and audio
// sources steps frame by frame, and its voice lists are mixed offline through OpenAL
// Soft's loopback device. Checks arrival time, distance, side, air, echoes, the voice
// pool, per-play variation, mixer groups and mute on the mix itself.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend/al/OfflineAudio.h"
#include "effects/FireworkSounds.h"
#include "engine/assets/SoundSynth.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpace.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

// The comma expression runs the registration during static initialization, before gtest starts a
// test, so the findSound lookups by name below have their clips.
const bool kRegistered = (registerFireworkSounds(), true);

constexpr int kRate = 44100;
constexpr double kDt = 1.0 / 60.0;
constexpr long kFrame = 735;  // stereo frames mixed per 1/60 s frame
// Serves as the tolerance on arrival times and as the length of the windows that compare echo with
// direct sound.
constexpr long kBlock = 1024; // OpenAL Soft's usual mix block

/// 0.3 s: a short full-scale click, then silence; its onset is unmistakable.
ClipPtr click() {
    static ClipPtr c = [] {
        auto k = std::make_shared<AudioClip>();
        k->name = "click";
        // 13230 samples, of which only the first 32 (about 0.7 ms) are non-zero, so the first
        // sample over a threshold marks the arrival.
        k->samples.assign(kRate * 3 / 10, 0.0f);
        for (int i = 0; i < 32; ++i) k->samples[size_t(i)] = 0.9f;
        return k;
    }();
    return c;
}

/// A world whose listener stands at the origin facing +z (right is +x), mixed offline.
struct Scene {
    // The world must be declared before the listener, whose initializer creates an object in it.
    // The audio hook captures this, so a Scene has to stay where it was built.
    World w;
    std::unique_ptr<backend::OfflineAudioOutput> out = backend::OfflineAudioOutput::create(kRate);
    SceneObject* listener = w.createObject("Listener");

    Scene() {
        listener->addComponent<AudioListener>();
        // Each world step gathers one voice list and mixes it for kDt, which keeps world time and
        // mix time in step. The null check lets a failed create reach the tests' ASSERT_TRUE
        // instead of crashing here.
        w.onAudio = [this] {
            if (out) out->submit(w.audio().gather(w), kDt);
        };
    }
    AudioSource* source(const Vec3& at, ClipPtr clip, float blend = 1, float minD = 10, float maxD = 350) {
        SceneObject* o = w.createObject("Source");
        o->transform().setPosition(at);
        auto* a = o->addComponent<AudioSource>();
        a->clip = std::move(clip);
        a->spatialBlend = blend;
        a->minDistance = minD;
        a->maxDistance = maxD;
        return a;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.step(kDt);
    }
    const std::vector<float>& s() const { return out->samples(); }
};

/// First stereo frame at or after `from` louder than `threshold` in either channel; -1 if none.
long onset(const std::vector<float>& s, long from, float threshold = 0.01f) {
    // Samples are interleaved, so frame f sits at 2f (left) and 2f + 1 (right), and i / 2 turns
    // the index back into a frame. A negative start must not be passed, as the cast would wrap it
    // past the end and give -1.
    for (size_t i = size_t(2 * from); i + 1 < s.size(); i += 2)
        if (std::fabs(s[i]) > threshold || std::fabs(s[i + 1]) > threshold) return long(i / 2);
    return -1;
}

// Sum of squares over frames [from, to), for both channels or for one (0 left, 1 right). A window
// reaching past either end counts just the part that exists.
double energy(const std::vector<float>& s, long from, long to, int channel = -1) {
    double e = 0;
    for (long f = std::max(0L, from); f < to && size_t(2 * f + 1) < s.size(); ++f)
        for (int c = 0; c < 2; ++c)
            if (channel < 0 || channel == c) e += double(s[size_t(2 * f + c)]) * s[size_t(2 * f + c)];
    return e;
}

/// Share of the energy in the sample-to-sample differences: higher means brighter.
double brightness(const std::vector<float>& s) {
    double e = 0, d = 0;
    // Starts at 2 because s[i - 2] is the previous sample of the same channel. Gain cancels out in
    // the ratio, so clips heard at different levels can be compared; silence gives 0.
    for (size_t i = 2; i < s.size(); ++i) {
        e += double(s[i]) * s[i];
        double x = double(s[i]) - s[i - 2];
        d += x * x;
    }
    return e > 0 ? d / e : 0;
}

double db(double energyRatio) { return 10 * std::log10(energyRatio); }

TEST(SoundInSpace, AClipIsHeardFromItsFirstSample) {
    Scene sc;
    ASSERT_TRUE(sc.out);
    // Blend 0 makes the source flat, so neither distance nor travel time shifts the onset from 5 *
    // 735 = 3675.
    AudioSource* a = sc.source({0, 0, 0}, click(), 0);
    sc.frames(5);
    a->play();  // as a behaviour's hook would, before the frame's audio stage
    sc.frames(10);
    EXPECT_EQ(onset(sc.s(), 0), 5 * kFrame) << "the frame that plays a clip mixes it from sample 0";
    EXPECT_GT(std::fabs(sc.s()[size_t(2 * 5 * kFrame)]), 0.3f) << "and its very first sample is there";
}

TEST(SoundInSpace, ASoundArrivesAfterDistanceOverTheSpeedOfSound) {
    struct Case {
        float distance, blend;
        bool already = false;  // a loop started anywhere: it was sounding before, no wait
    };
    // Blend 0 expects no delay at 50 m, while blend 0.5 expects the whole second for 343 m: the
    // delay is not scaled by the blend.
    for (Case c : {Case{50, 0}, Case{5, 1}, Case{34.3f, 1}, Case{171.5f, 1}, Case{343, 0.5f}, Case{343, 1, true}}) {
        Scene sc;
        ASSERT_TRUE(sc.out);
        // A minimum distance of 1 makes far clicks faint: at 171.5 m about 0.9 / 171.5 = 0.005,
        // below onset's default threshold, hence the 1e-4 used further down.
        AudioSource* a = sc.source({0, 0, c.distance}, click(), c.blend, 1, 1000);
        a->loop = a->randomStart = c.already;
        sc.frames(3);
        a->play();
        EXPECT_TRUE(a->isPlaying()) << "playing while on its way";
        const double delay = c.blend > 0 && !c.already ? c.distance / kSpeedOfSound : 0;
        EXPECT_NEAR(a->arrivalDelay(), delay, 1e-6) << c.distance << " m";
        if (c.already) continue;  // where its click falls in the loop is drawn
        sc.frames(80);
        // For 34.3 m at 343 m/s the delay is 0.1 s, so the click is due at 3 * 735 + 4410 = frame
        // 6615.
        const long expect = 3 * kFrame + std::lround(delay * kRate);
        const long at = onset(sc.s(), 0, 1e-4f);
        ASSERT_GE(at, 0) << c.distance << " m";
        EXPECT_LE(std::labs(at - expect), kBlock) << c.distance << " m, blend " << c.blend << ": heard at " << at
                                                  << ", due at " << expect;
    }
}

TEST(SoundInSpace, ANearBangIsLouderBrighterAndFromItsSide) {
    struct Case {
        const char* what;
        Vec3 at;
    };
    // The far position is exactly ten times the near one, about 292 m against 29 m in the same
    // direction, so only distance differs. Both lie between the source's default minimum of 10 and
    // maximum of 350.
    const Case cases[] = {{"near right", {25, 0, 15}}, {"far right", {250, 0, 150}}, {"near left", {-25, 0, 15}}};
    std::vector<double> total, bright, rightOverLeft;
    for (const Case& c : cases) {
        Scene sc;
        ASSERT_TRUE(sc.out);
        AudioSource* a = sc.source(c.at, findSound("bang1"));
        a->play();
        sc.frames(200);
        const auto& s = sc.s();
        double l = energy(s, 0, long(s.size() / 2), 0), r = energy(s, 0, long(s.size() / 2), 1);
        ASSERT_GT(l + r, 0) << c.what;
        total.push_back(l + r);
        bright.push_back(brightness(s));
        // The floor keeps the division finite when the left channel is silent.
        rightOverLeft.push_back(r / std::max(l, 1e-12));
    }
    // By the inverse law ten times the distance costs 20 dB, so 12 dB, an energy ratio of about
    // 16, leaves a wide margin.
    EXPECT_GT(db(total[0] / total[1]), 12) << "ten times farther is much quieter";
    EXPECT_GT(bright[0], 1.2 * bright[1]) << "and the air has taken its highs";
    EXPECT_GT(rightOverLeft[0], 4) << "a bang on the right is heard on the right";
    EXPECT_GT(rightOverLeft[1], 4);
    EXPECT_LT(rightOverLeft[2], 0.25) << "and one on the left, on the left";
}

TEST(SoundInSpace, AHillsideThrowsBackALaterQuieterEcho) {
    struct Case {
        const char* what;
        Vec2 size;
        bool echo;
    };
    for (Case c : {Case{"a wide hillside", {2000, 400}, true}, Case{"a narrow wall off the path", {20, 400}, false}}) {
        Scene sc;
        ASSERT_TRUE(sc.out);
        SceneObject* hill = sc.w.createObject("Hill");
        hill->transform().setPosition({30, 0, 100});
        hill->transform().setEulerAngles({0, 180, 0});  // facing the stage, along -z
        // The echo's path crosses the wall's plane at x = 0. Centred on x = 30, the 2000 m wall
        // covers that point and the 20 m one does not, which is why only the first answers.
        hill->addComponent<AudioReflector>()->size = c.size;
        AudioSource* a = sc.source({0, 0, 10}, click(), 1, 1, 1000);
        a->play();
        sc.frames(90);
        const auto& s = sc.s();
        const long direct = onset(s, 0, 1e-4f);
        ASSERT_GE(direct, 0);
        // the image of the source lies 190 m ahead: its path is 190 m against 10 m
        const long due = std::lround(190.0 / kSpeedOfSound * kRate);
        // Searching from 2048 frames after the direct onset skips the click itself. The echo is
        // due near frame 24429 and the direct sound near 1286, so the skip cannot swallow it.
        const long echo = onset(s, direct + 2 * kBlock, 1e-4f);
        if (!c.echo) {
            EXPECT_EQ(echo, -1) << c.what;
            continue;
        }
        ASSERT_GE(echo, 0) << c.what;
        EXPECT_LE(std::labs(echo - due), kBlock) << c.what << ": echo at " << echo << ", due at " << due;
        EXPECT_LT(energy(s, echo, echo + kBlock), 0.1 * energy(s, direct, direct + kBlock)) << "quieter";
    }
}

TEST(SoundInSpace, SixtyBangsAtOnceGiveWayWithoutAStall) {
    Scene sc;
    ASSERT_TRUE(sc.out);
    std::vector<AudioSource*> bangs;
    for (int i = 0; i < 60; ++i) {
        float a = float(i) * 0.7f;
        // The bangs spiral outwards at radius 15 to 74 and height 30, so they are about 34 to 80 m
        // away and differ in loudness.
        bangs.push_back(sc.source({std::cos(a) * (15 + i), 30, std::sin(a) * (15 + i)}, findSound(i % 2 ? "bang1" : "bang2")));
    }
    AudioSource* nearest = sc.source({0, 0, 2}, findSound("bang1"));
    for (AudioSource* b : bangs) b->play();
    // Played last, at 2 m and thus inside its minimum distance: it must win a voice by loudness,
    // not by having come first.
    nearest->play();
    size_t most = 0;
    bool nearestHeard = false;
    for (int f = 0; f < 200; ++f) {
        sc.frames(1);
        most = std::max(most, sc.out->mixer().sourceCount());
        // By frame 20 a third of a second has passed, more than the roughly 0.23 s the farthest
        // bang needs to arrive, so the sources compete for voices by then. This extra gather is
        // only read, not mixed.
        if (f == 20)
            for (const Voice& v : sc.w.audio().gather(sc.w).voices) nearestHeard |= v.id == nearest->voiceId();
    }
    EXPECT_EQ(sc.out->frames(), size_t(200 * kFrame)) << "the mix keeps time";
    EXPECT_LE(most, sc.w.audio().voiceLimit()) << "never more voices than the pool holds";
    EXPECT_GT(most, 20u);
    // With 61 sources started, at least those beyond the pool's limit must have given way.
    EXPECT_GE(sc.w.audio().evictedCount(), 61 - sc.w.audio().voiceLimit());
    EXPECT_EQ(sc.out->mixer().droppedVoices(), 0u);
    EXPECT_TRUE(nearestHeard) << "the loudest voice keeps its place";
    int playing = 0;
    for (AudioSource* b : bangs) playing += b->isPlaying();
    EXPECT_EQ(playing, 0) << "every bang has ended, heard or not";
    double e = 0;
    for (float x : sc.s()) {
        ASSERT_TRUE(std::isfinite(x));
        e += double(x) * x;
    }
    EXPECT_GT(e, 10.0);
}

TEST(SoundInSpace, EachPlayVariesFromItsOwnSeededStream) {
    auto plays = [](uint64_t seed) {
        Scene sc;
        sc.w.audio().reseed(seed);
        AudioSource* a = sc.source({0, 0, 0}, findSound("tube_shot"), 0);
        a->randomVolume = 0.3f;
        a->randomPitch = 0.1f;
        std::vector<std::pair<float, float>> got;
        // Seeded just before the plays so that the check after the loop can compare the next draw
        // with the first draw of a fresh Random(42). A single draw taken by play or gather would
        // make them differ.
        eng::random().reseed(42);
        for (int i = 0; i < 4; ++i) {
            // Replays the same source without stepping the world; the one-voice check below shows
            // that a new play replaces the last instead of stacking on it.
            a->play();
            AudioFrame f = sc.w.audio().gather(sc.w);
            EXPECT_EQ(f.voices.size(), 1u);
            if (f.voices.empty()) return got;
            got.push_back({f.voices[0].volume, f.voices[0].pitch});
            // Volume variation only lowers the level, here to between 0.7 and 1, while pitch may
            // move 0.1 either way.
            EXPECT_GE(f.voices[0].volume, 0.7f - 1e-6f);
            EXPECT_LE(f.voices[0].volume, 1.0f);
            EXPECT_NEAR(f.voices[0].pitch, 1.0f, 0.1f + 1e-6f);
        }
        EXPECT_EQ(eng::random().value(), Random(42).value()) << "the game's own stream is left alone";
        return got;
    };
    auto a = plays(7), b = plays(7), c = plays(8);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, b) << "the same seed gives the same plays";
    EXPECT_NE(a, c);
    EXPECT_NE(a[0], a[1]) << "two plays differ in level or pitch";
}

TEST(SoundInSpace, MixerGroupsAndMuteScaleWhatIsHeard) {
    Scene sc;
    SceneObject* g = sc.w.createObject("Launch");
    auto* group = g->addComponent<AudioMixerGroup>();
    group->group = "launch";
    group->volume = 0.25f;
    AudioSource* a = sc.source({0, 0, 0}, findSound("whistle1"), 0);
    a->volume = 0.8f;
    a->group = "launch";
    AudioSource* b = sc.source({0, 0, 0}, findSound("whistle2"), 0);
    a->play();
    b->play();
    AudioFrame f = sc.w.audio().gather(sc.w);
    ASSERT_EQ(f.voices.size(), 2u);
    // Multiplying the two volumes avoids relying on the order in which gather lists the voices.
    EXPECT_FLOAT_EQ(f.voices[0].volume * f.voices[1].volume, 0.2f) << "0.8 * 0.25 and 1 in no group";
    EXPECT_FLOAT_EQ(f.masterVolume, 1);
    // No step has run yet, and the gather above was not submitted, so the whole mix is made while
    // muted and its peak must be exactly 0.
    sc.w.audio().setMuted(true);
    sc.frames(20);
    EXPECT_EQ(sc.w.audio().gather(sc.w).masterVolume, 0.0f);
    float peak = 0;
    for (size_t i = 0; i < sc.s().size(); ++i) peak = std::max(peak, std::fabs(sc.s()[i]));
    EXPECT_EQ(peak, 0.0f) << "muted is silent";
    EXPECT_TRUE(a->isPlaying()) << "and everything plays on";
}

}  // namespace
