// Sources told to play a clip that is still being made, mixed offline the way a player
// hears them (one loopback mix at a time: a second one open at once mixes nothing): the sound comes whole once the clip is ready, a source destroyed first
// leaves nothing behind, and in the waiting mode the result is as if it had been ready.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "backend/al/OfflineAudio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

constexpr int kRate = 44100;
constexpr double kDt = 1.0 / 60.0;
constexpr long kFrame = 735;  // stereo frames mixed per 1/60 s frame

/// A bang stand-in: a loud 20 ms attack, then a quiet tail to 0.3 s.
void fillBang(AudioClip& c) {
    c.samples.assign(kRate * 3 / 10, 0.0f);
    for (size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = (i < 882 ? 0.8f : 0.05f) * std::sin(float(i) * 0.0627f);  // 440 Hz
}

std::shared_ptr<AudioClip> readyBang() {
    auto c = std::make_shared<AudioClip>();
    c->name = "test_bang";
    fillBang(*c);
    return c;
}

struct Mix {
    World w;
    std::unique_ptr<backend::OfflineAudioOutput> out = backend::OfflineAudioOutput::create(kRate);
    explicit Mix(bool waitForClips = false) {
        w.audio().setWaitForClips(waitForClips);
        w.onAudio = [this] { out->submit(w.audio().gather(w), kDt); };
    }
    AudioSource* source(ClipPtr clip) {
        auto* a = w.createObject("Source")->addComponent<AudioSource>();
        a->clip = std::move(clip);
        return a;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.step(kDt);
    }
    const std::vector<float>& s() const { return out->samples(); }
};

long onset(const std::vector<float>& s, float threshold = 0.01f) {
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > threshold) return long(i / 2);
    return -1;
}

double energy(const std::vector<float>& s, long from, long to) {
    double e = 0;
    for (long f = std::max(0L, from); f < to && size_t(2 * f + 1) < s.size(); ++f)
        e += double(s[size_t(2 * f)]) * s[size_t(2 * f)] + double(s[size_t(2 * f + 1)]) * s[size_t(2 * f + 1)];
    return e;
}

TEST(ClipNotReady, ASourceToldToPlayIsHeardWholeOnceItsClipIsReady) {
    double whole = 0;
    {
        Mix ref;
        ASSERT_TRUE(ref.out);
        ref.frames(2);
        ref.source(readyBang())->play();
        ref.frames(40);
        whole = energy(ref.s(), 0, 42 * kFrame);
    }
    ASSERT_GT(whole, 0);
    Mix late;
    ASSERT_TRUE(late.out);

    auto clip = AudioClip::pending("test_bang");
    AudioSource* a = late.source(clip);
    late.frames(2);
    a->play();
    late.frames(10);
    EXPECT_TRUE(a->isPlaying()) << "it counts as playing while it waits";
    EXPECT_EQ(energy(late.s(), 0, 12 * kFrame), 0) << "silent until the clip is there";
    fillBang(*clip);
    clip->markReady();
    late.frames(40);
    // The frame that finds it ready lets it go; the next one mixes it from sample 0.
    EXPECT_NEAR(onset(late.s()), 13 * kFrame, 2);
    EXPECT_NEAR(energy(late.s(), 12 * kFrame, 52 * kFrame), whole, whole * 1e-3) << "attack and tail, none lost";
    EXPECT_FALSE(a->isPlaying()) << "and it ends after its length";
}

TEST(ClipNotReady, ASourceDestroyedBeforeItsClipIsReadyLeavesNothing) {
    Mix m;
    ASSERT_TRUE(m.out);
    auto clip = AudioClip::pending("test_bang");
    AudioSource* a = m.source(clip);
    a->play();
    m.frames(2);
    m.w.destroyImmediate(&a->object());
    m.frames(2);
    fillBang(*clip);
    clip->markReady();
    m.frames(30);
    EXPECT_EQ(energy(m.s(), 0, 34 * kFrame), 0);
    EXPECT_EQ(clip.use_count(), 1) << "the destroyed source let its handle go";
    EXPECT_EQ(m.w.audio().oneShotCount(), 0u);
}

TEST(ClipNotReady, ALoopThatStartsAnywhereDrawsItsPointAsIfReady) {
    // The play's draws are the same ready or not, so the later plays vary the same way.
    World ready, late;
    auto clip = AudioClip::pending("hum");
    AudioSource* r = ready.createObject("R")->addComponent<AudioSource>();
    AudioSource* l = late.createObject("L")->addComponent<AudioSource>();
    r->clip = readyBang();
    l->clip = clip;
    for (AudioSource* s : {r, l}) {
        s->loop = s->randomStart = true;
        s->randomVolume = 0.5f;
        s->play();
    }
    fillBang(*clip);
    clip->markReady();
    late.step(kDt);  // finds it ready and places the start
    EXPECT_DOUBLE_EQ(l->playhead(), r->playhead());
    EXPECT_EQ(late.audio().chance().value(), ready.audio().chance().value());
}

TEST(ClipNotReady, TheWaitingModeRunsAsIfTheClipHadBeenReady) {
    std::vector<float> ready;
    {
        Mix ref;  // one loopback mix at a time
        ASSERT_TRUE(ref.out);
        ref.frames(5);
        ref.source(readyBang())->play();
        ref.frames(30);
        ready = ref.s();
    }
    Mix waited(true);
    ASSERT_TRUE(waited.out);
    auto clip = AudioClip::pending("test_bang");
    AudioSource* a = waited.source(clip);
    std::thread maker([clip] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        fillBang(*clip);
        clip->markReady();
    });
    waited.frames(5);
    a->play();
    waited.frames(30);
    maker.join();
    EXPECT_NEAR(onset(waited.s()), 5 * kFrame, 2) << "from the frame that played it";
    EXPECT_EQ(waited.s(), ready) << "the same mix, bit for bit";
}

}  // namespace
