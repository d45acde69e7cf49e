// The game's own shows, heard: the real stage, templates and clips step frame by frame
// and are mixed offline, the way `--audio-out` renders them. Checks what a player would
// notice: the burst stands well above the launch whistle, battery shots are not all the
// same, the night is not digital silence, and a seed gives the same mix bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/al/OfflineAudio.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "effects/rocket.h"
#include "effects/snarad.h"
#include "engine/audio/AudioSpace.h"
#include "engine/render/RenderComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/GameTestUtil.h"
#include "ui/UIController.h"

namespace {

constexpr int kRate = 44100;
constexpr long kFrame = 735;  // stereo frames mixed per 1/60 s frame

struct Heard {
    std::vector<float> s;  // the mix, interleaved stereo
    long launch = -1, burst = -1;  // stereo frame where the rocket launched and burst
    std::vector<std::pair<float, float>> shots;  // level and pitch of each battery shot
    struct Burst {
        uint64_t voice;
        int seen = -1, heard = -1;  // frames of the flash and of the first listed voice
        double due = 0;              // frames the sound should take to arrive
    };
    std::vector<Burst> bursts;  // battery shells, as they burst
    double bangDue = -1;  // stereo frames the rocket's bang takes from its flash to the listener
    struct Fuse {
        std::string clip;
        float pitch = 0;
        double playhead = -1;  // where in its loop it was first heard
    } fuse;
};

/// Plays `frames` frames of the rocket scene (`pick` 0, the rocket lit) or of the stage
/// with catalogue entry `pick` placed and lit, mixed offline (and into `twin` too, if given).
Heard play(int pick, uint64_t seed, int frames, backend::OfflineAudioOutput* twin = nullptr) {
    gt::Registered registered;
    Heard h;
    eng::World w;
    w.input().setScreenSize(1280, 720);
    eng::random().reseed(seed);
    w.audio().reseed(seed);
    eng::loadSceneFile(w, gt::kAssets + (pick ? "/stage.json" : "/rocket_scene.json"));
    auto out = backend::OfflineAudioOutput::create(kRate);
    EXPECT_TRUE(out);
    if (!out) return h;
    eng::AudioSource* shot = nullptr;
    eng::AudioSource* fuse = nullptr;
    std::set<uint64_t> shotsSeen;
    int frame = 0;
    std::set<const snarad*> burst;
    w.onAudio = [&] {
        // a shell that burst this frame: its flash is now, its sound leaves from where it is
        for (snarad* sh : w.findObjectsOfType<snarad>())
            if (sh->boom && burst.insert(sh).second && sh->audio.get()) {
                eng::Camera* cam = eng::Camera::main();
                double d = cam ? eng::distance(cam->transform().position(), sh->transform().position()) : 0;
                h.bursts.push_back({sh->audio->voiceId(), frame, -1, d / eng::kSpeedOfSound * 60});
            }
        eng::AudioFrame f = w.audio().gather(w);
        for (Heard::Burst& b : h.bursts)
            if (b.heard < 0)
                for (const eng::Voice& v : f.voices)
                    if (v.id == b.voice) b.heard = frame;
        ++frame;
        if (shot)
            for (const eng::Voice& v : f.voices)
                if (v.id == shot->voiceId() && shotsSeen.insert(v.id).second) h.shots.push_back({v.volume, v.pitch});
        if (fuse && h.fuse.playhead < 0)
            for (const eng::Voice& v : f.voices)
                if (v.id == fuse->voiceId()) h.fuse = {v.clip->name, v.pitch, v.playhead};
        out->submit(f, gt::kFrame);
        if (twin) twin->submit(f, gt::kFrame);
    };
    for (int i = 0; i < 5; ++i) gt::frame(w);
    eng::SceneObject* item = nullptr;
    if (pick) {
        PyrotechnicsController::Instance()->SelectAndSpawnPref(pick);
        UIController::Instance()->ToGame();
        gt::frame(w);
        for (eng::SceneObject* o : w.roots())
            if (o->getComponent<Pyrotechnics>()) item = o;
    } else {
        item = w.find("Rocket");
    }
    EXPECT_NE(item, nullptr);
    if (!item) return h;
    if (eng::Transform* c = item->transform().getChild(1)) shot = c->object().getComponent<eng::AudioSource>();
    if (eng::Transform* c = item->transform().find("FIT")) fuse = c->object().getComponent<eng::AudioSource>();
    gt::tap(w, *item);
    auto* r = item->getComponent<rocket>();
    for (int i = 0; i < frames; ++i) {
        gt::frame(w);
        const long now = long(out->frames());
        if (r && r->start_ && h.launch < 0) h.launch = now - kFrame;
        if (r && r->stop && h.burst < 0) {
            h.burst = now - kFrame;
            if (eng::AudioSource* a = r->audio.get())
                h.bangDue = eng::distance(a->transform().position(), w.audio().listenerPosition()) /
                            eng::kSpeedOfSound * kRate;
        }
    }
    h.s = out->samples();
    return h;
}

/// Loudest 100 ms RMS (both channels) of stereo frames [from, to), in dB; windows step 10 ms.
double loudest100ms(const std::vector<float>& s, long from, long to) {
    const long win = kRate / 10, step = kRate / 100;
    double best = 0;
    for (long a = std::max(0L, from); a + win <= to && size_t(2 * (a + win)) <= s.size(); a += step) {
        double e = 0;
        for (long i = 2 * a; i < 2 * (a + win); ++i) e += double(s[size_t(i)]) * s[size_t(i)];
        best = std::max(best, e / double(2 * win));
    }
    return 10 * std::log10(std::max(best, 1e-30));
}

double rmsDb(const std::vector<float>& s, long from, long to) {
    double e = 0;
    long n = 0;
    for (long i = 2 * from; i < 2 * to && size_t(i) < s.size(); ++i, ++n) e += double(s[size_t(i)]) * s[size_t(i)];
    return n ? 10 * std::log10(std::max(e / double(n), 1e-30)) : -300;
}

TEST(ShowSound, TheRocketsBurstStandsWellAboveItsWhistleAndTheNightIsNotSilent) {
    Heard h = play(0, 7, 15 * 60);
    ASSERT_GT(h.launch, 0);
    ASSERT_GT(h.burst, h.launch);
    const double whistle = loudest100ms(h.s, h.launch, h.burst);
    const double bang = loudest100ms(h.s, h.burst, h.burst + kRate * 3 / 2);
    EXPECT_GE(bang - whistle, 10.0) << "burst " << bang << " dB, whistle " << whistle << " dB";
    EXPECT_LE(bang, -1.0) << "and not clipped";
    // the last two seconds: the show is over, the night air goes on, quietly
    const long end = long(h.s.size() / 2);
    const double night = rmsDb(h.s, end - 2 * kRate, end);
    EXPECT_GT(night, -70.0) << "not digital silence";
    EXPECT_LT(night, -40.0) << "but well below the show";
}

TEST(ShowSound, TheRocketsBangIsHeardItsDistanceOverTheSpeedOfSoundAfterTheFlash) {
    Heard h = play(0, 7, 12 * 60);
    ASSERT_GT(h.burst, 0);
    ASSERT_GT(h.bangDue, 0);
    const long to = std::min(long(h.s.size() / 2), h.burst + kRate * 2);
    float loudest = 0;
    for (long i = 2 * h.burst; i < 2 * to; ++i) loudest = std::max(loudest, std::fabs(h.s[size_t(i)]));
    long onset = -1;
    for (long f = h.burst; f < to && onset < 0; ++f)
        if (std::max(std::fabs(h.s[size_t(2 * f)]), std::fabs(h.s[size_t(2 * f + 1)])) > 0.25f * loudest) onset = f;
    ASSERT_GE(onset, 0);
    // within one 1024-sample audio block of where distance / 343 m/s puts it
    EXPECT_LE(std::fabs(double(onset - h.burst) - h.bangDue), 1024.0)
        << "flash at " << h.burst << ", bang heard at " << onset << ", due " << h.bangDue << " samples later";
    EXPECT_GT(h.bangDue, 1024.0) << "the listener stands far enough off for the delay to show";
}

TEST(ShowSound, FusesDifferPerFireworkAndPerRun) {
    Heard rocket7 = play(1, 7, 90), cake7 = play(5, 7, 90), rocket8 = play(1, 8, 90);
    for (const Heard* h : {&rocket7, &cake7, &rocket8}) ASSERT_GE(h->fuse.playhead, 0) << "the fuse was heard";
    EXPECT_NE(rocket7.fuse.clip, cake7.fuse.clip) << "a cake's fuse is not a rocket's";
    EXPECT_EQ(rocket7.fuse.clip, rocket8.fuse.clip);
    EXPECT_TRUE(rocket7.fuse.pitch != rocket8.fuse.pitch && rocket7.fuse.playhead != rocket8.fuse.playhead)
        << "another run, another fuse: pitch " << rocket7.fuse.pitch << " and " << rocket8.fuse.pitch << ", from "
        << rocket7.fuse.playhead << " and " << rocket8.fuse.playhead << " s into its loop";
}

TEST(ShowSound, BatteryShotsDifferInLevelOrPitch) {
    Heard h = play(5, 7, 12 * 60);
    ASSERT_GE(h.shots.size(), 4u) << "the salvo has begun";
    std::set<std::pair<float, float>> distinct(h.shots.begin(), h.shots.end());
    EXPECT_GE(distinct.size(), h.shots.size() - 1) << "every shot drawn afresh";
    float lo = 10, hi = 0;
    for (auto [level, pitch] : h.shots) lo = std::min(lo, level), hi = std::max(hi, level);
    EXPECT_GT(20 * std::log10(hi / lo), 1.0) << "levels spread by more than a decibel";

    // each shell's report follows its flash by its distance over the speed of sound,
    // to within a frame (735 samples, less than one 1024-sample audio block)
    ASSERT_GE(h.bursts.size(), 2u);
    int heard = 0;
    for (const Heard::Burst& b : h.bursts) {
        if (b.heard < 0) continue;  // still on its way when the run ended
        ++heard;
        EXPECT_LE(std::fabs(double(b.heard - b.seen) - b.due), 1.0)
            << "flash at frame " << b.seen << ", heard at " << b.heard << ", due " << b.due << " frames later";
    }
    EXPECT_GE(heard, 2);
    EXPECT_GT(h.bursts.front().due, 3) << "the shells burst far enough up for the delay to show";
}

TEST(ShowSound, ASeedGivesTheSameMixBitForBit) {
    Heard a = play(0, 11, 8 * 60), b = play(0, 11, 8 * 60), c = play(0, 12, 8 * 60);
    ASSERT_EQ(a.s.size(), b.s.size());
    ASSERT_FALSE(a.s.empty());
    EXPECT_EQ(std::memcmp(a.s.data(), b.s.data(), a.s.size() * sizeof(float)), 0);
    EXPECT_NE(a.s, c.s) << "another seed, another show";
}

TEST(ShowSound, TheStagesEchoesComeFromItsScenery) {
    gt::Registered registered;
    eng::World w;
    eng::loadSceneFile(w, gt::kAssets + "/stage.json");
    std::vector<float> rings;  // the scenery's rings round the stage (their meshes have radius 0.5)
    for (eng::MeshRenderer* m : w.findObjectsOfType<eng::MeshRenderer>())
        if (m->mesh == "hill_ring" || m->mesh == "skyline_ring") rings.push_back(0.5f * m->meshScale.x);
    ASSERT_EQ(rings.size(), 2u);
    const auto reflectors = w.findObjectsOfType<eng::AudioReflector>();
    ASSERT_GE(reflectors.size(), 2u);
    for (eng::AudioReflector* r : reflectors) {
        const eng::Vec3 p = r->transform().position();
        const float d = std::hypot(p.x, p.z);
        float off = 1e9f;
        for (float ring : rings) off = std::min(off, std::fabs(d - ring));
        EXPECT_LT(off, 2.0f) << r->object().name << " stands " << d << " m out, where no scenery is";
        EXPECT_LT(eng::dot(r->transform().forward(), p), 0.0f) << r->object().name << " faces the stage";
    }
}

TEST(ShowSound, TwoMixersOpenAtOnceHearTheSameShow) {
    auto twin = backend::OfflineAudioOutput::create(kRate);
    ASSERT_TRUE(twin);
    Heard a = play(0, 11, 8 * 60, twin.get());
    ASSERT_FALSE(a.s.empty());
    EXPECT_EQ(twin->samples(), a.s);
    EXPECT_GT(loudest100ms(a.s, 0, long(a.s.size() / 2)), -30.0) << "and it is the show, not silence";
}

}  // namespace
