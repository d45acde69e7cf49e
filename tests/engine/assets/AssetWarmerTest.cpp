// Clips and textures made on workers while the main thread looks them up: each is made
// once, and the bytes are those of a clip made alone. A scene loads without waiting for
// its clips, and no handle is left empty whether workers run, stop early or are absent.
#include "engine/assets/AssetWarmer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/assets/SceneLoader.h"
#include "engine/assets/SoundSynth.h"
#include "engine/assets/SynthDsp.h"
#include "engine/assets/TextureLibrary.h"
#include "engine/assets/TextureSynth.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"

namespace {

std::vector<float> chirp() {
    std::vector<float> s = eng::synth::silence(0.3);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = eng::synth::timeOf(i);
        s[i] = std::sin(eng::synth::kTau * (300.0f + 900.0f * t) * t);
    }
    return s;
}

eng::TextureData stripes() {
    eng::TextureData d;
    d.name = "warm_stripes";
    d.width = d.height = 64;
    for (int i = 0; i < 64 * 64; ++i)
        for (uint8_t c : {uint8_t(i * 7), uint8_t(i / 64 * 3), uint8_t(200), uint8_t(255)}) d.rgba.push_back(c);
    return d;
}

TEST(AssetWarmer, WorkersAndTheMainThreadShareOneMakingOfEach) {
    for (int i = 0; i < 6; ++i)
        eng::registerSound({"warm_chirp" + std::to_string(i), chirp, 0.4f + 0.05f * float(i), 0.01f, 0.02f});
    eng::registerTexture("warm_stripes", stripes);
    eng::ClipPtr mainFirst;
    const eng::TextureData* tex = nullptr;
    {
        eng::AssetWarmer warmer(3, true);
        // The main thread asks at once, as a scene load would, while the workers make them.
        mainFirst = eng::findSound("warm_chirp5");
        tex = eng::findTexture("warm_stripes");
    }
    ASSERT_TRUE(mainFirst);
    EXPECT_EQ(mainFirst, eng::findSound("warm_chirp5")) << "made once and shared";
    EXPECT_EQ(tex, eng::findTexture("warm_stripes"));
    for (int i = 0; i < 6; ++i) {
        std::string name = "warm_chirp" + std::to_string(i);
        eng::ClipPtr made = eng::findSound(name), alone = eng::synthesizeSound(name);
        ASSERT_TRUE(made && alone);
        EXPECT_EQ(made->samples, alone->samples) << name << ": the same bytes whichever thread made it";
    }
    EXPECT_EQ(tex->rgba, stripes().rgba);
}

// Where there are no threads (the browser), nothing is made aside: the caller makes
// them between frames, each once.
TEST(AssetWarmer, WithoutWorkersTheCallerMakesThemBetweenFrames) {
    static int made = 0;
    eng::registerSound({"warm_solo", [] {
                            ++made;
                            return chirp();
                        },
                        0.4f, 0.01f, 0.02f});
    eng::AssetWarmer warmer(0, false);
    EXPECT_EQ(made, 0) << "nothing runs aside";
    while (warmer.makeSome(0)) {
    }
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(warmer.makeSome(0)) << "every one is made";
    EXPECT_TRUE(eng::findSound("warm_solo"));
    EXPECT_EQ(made, 1) << "a lookup takes the one made";
}

// A recipe that holds its worker until the test lets it go, so "still being made" is a
// state the test controls rather than a race it hopes to win.
std::atomic<bool> gateOpen{false};
std::vector<float> gated() {
    for (int i = 0; i < 10000 && !gateOpen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return chirp();
}

TEST(AssetWarmer, TheSceneLoadsWhileItsClipsAreStillBeingMade) {
    eng::registerEngineComponents();
    eng::registerSound({"warm_gated", gated, 0.5f, 0.01f, 0.02f});
    eng::World w;
    eng::ClipPtr clip;
    {
        eng::AssetWarmer warmer(2, false);
        // Until the recipe above is let go it cannot be ready; the load must return anyway.
        eng::loadSceneText(w, R"({"objects": [{"name": "Hum", "components": {
            "AudioSource": {"clip": "warm_gated", "loop": true, "playOnAwake": true}}}]})",
                           "hum.json");
        auto* a = w.find("Hum")->getComponent<eng::AudioSource>();
        ASSERT_TRUE(a && a->clip);
        clip = a->clip;
        EXPECT_FALSE(clip->ready());
        EXPECT_TRUE(a->isPlaying()) << "asked to play, it plays once the clip comes";
        EXPECT_EQ(eng::soundHandle("warm_gated"), clip) << "one handle, shared";
        w.step(1.0 / 60);
        EXPECT_EQ(a->playhead(), 0) << "nothing runs before the clip is there";
        gateOpen = true;
        warmer.wait();
    }
    ASSERT_TRUE(clip->ready());
    EXPECT_EQ(clip->samples, eng::synthesizeSound("warm_gated")->samples);
}

TEST(AssetWarmer, AHandleIsAlwaysFilledBySomeone) {
    eng::registerSound({"warm_alone", chirp, 0.5f, 0.01f, 0.02f});
    eng::registerSound({"warm_threadless", chirp, 0.5f, 0.01f, 0.02f});
    eng::ClipPtr c = eng::soundHandle("warm_alone");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->ready()) << "the synchronous path: nobody else would fill it";
    EXPECT_EQ(eng::soundHandle("no_such_sound"), nullptr);
    eng::AssetWarmer none(0, true);  // without threads the frames fill it, between them
    eng::ClipPtr t = eng::soundHandle("warm_threadless");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->ready());
    while (none.makeSome(0)) {
    }
    EXPECT_TRUE(t->ready());
}

TEST(AssetWarmer, AStoppedWarmerLeavesNoHandleEmpty) {
    eng::registerSound({"warm_left", chirp, 0.5f, 0.01f, 0.02f});
    eng::ClipPtr held;
    {
        eng::AssetWarmer warmer(1, false);
        held = eng::soundHandle("warm_left");
        // Destroyed at once: its worker stops after what it is making, and what it left
        // unmade but handed out is made before the destructor returns.
    }
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->ready());
    EXPECT_EQ(held->samples, eng::synthesizeSound("warm_left")->samples);
}

// Held sounds: the workers leave every clip alone until the first frame is shown, yet a
// lookup still gets its clip, made by the caller, and a handle given out meanwhile is
// made once the hold ends.
TEST(AssetWarmer, HeldSoundsWaitForStartSoundsAndALookupStillGetsItsClip) {
    static std::atomic<int> looked{0}, handed{0};
    eng::registerSound({"held_looked", [] {
                            ++looked;
                            return chirp();
                        },
                        0.5f, 0.01f, 0.02f});
    eng::registerSound({"held_handed", [] {
                            ++handed;
                            return chirp();
                        },
                        0.5f, 0.01f, 0.02f});
    eng::AssetWarmer warmer(2, false, true);
    eng::ClipPtr h = eng::soundHandle("held_handed");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(handed, 0) << "no sound is made aside while they are held";
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->ready());
    eng::ClipPtr l = eng::findSound("held_looked");
    ASSERT_TRUE(l && l->ready());
    EXPECT_EQ(looked, 1);
    warmer.startSounds();
    warmer.wait();
    EXPECT_TRUE(h->ready());
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(looked, 1) << "made once";
}

}  // namespace
