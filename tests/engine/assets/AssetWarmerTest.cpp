// Clips and textures made on workers while the main thread looks them up: each is made
// once, and the bytes are those of a clip made alone.
#include "engine/assets/AssetWarmer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/assets/SoundSynth.h"
#include "engine/assets/SynthDsp.h"
#include "engine/assets/TextureLibrary.h"
#include "engine/assets/TextureSynth.h"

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

}  // namespace
