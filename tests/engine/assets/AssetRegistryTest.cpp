// The engine's sound and texture registries, with recipes of the test's own: the
// engine ships only neutral textures and no clips, and the first maker of a name stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/SoundSynth.h"
#include "engine/assets/SynthDsp.h"
#include "engine/assets/TextureLibrary.h"
#include "engine/assets/TextureSynth.h"

namespace {

// The wave swings to 3, well past full scale, so the peak check of 0.5 in the test can only pass
// if the registry scales the samples down after the recipe runs.
std::vector<float> tone() {
    std::vector<float> s = eng::synth::silence(0.5);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 3.0f * std::sin(eng::synth::kTau * 440.0f * eng::synth::timeOf(i));
    return s;
}
// A constant 100 samples, a length unlike that of the half-second tone, so comparing sizes tells
// which of the two recipes was kept.
std::vector<float> hum() { return std::vector<float>(100, 0.1f); }

TEST(SoundRegistry, MakesRegisteredClipsFinishedAndSharedAndKeepsTheFirstRecipe) {
    EXPECT_EQ(eng::findSound("test_tone"), nullptr);
    eng::registerSound({"test_tone", tone, 0.5f, 0.01f, 0.01f});
    eng::registerSound({"test_tone", hum, 0.9f, 0.0f, 0.0f});  // ignored: the name is taken
    auto names = eng::soundNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "test_tone"), 1);

    eng::ClipPtr a = eng::findSound("test_tone");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, eng::findSound("test_tone")) << "made once, shared after";
    EXPECT_EQ(a->name, "test_tone");
    EXPECT_EQ(a->samples.size(), tone().size()) << "the first recipe";
    float peak = 0;
    for (float v : a->samples) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-4) << "scaled to the recipe's peak";
    EXPECT_EQ(a->samples.front(), 0.0f) << "faded in";

    // The two pointers differ but the samples must match exactly, so a recipe has to give the same
    // output on every run.
    eng::ClipPtr b = eng::synthesizeSound("test_tone");
    EXPECT_NE(a, b) << "synthesizeSound computes afresh";
    EXPECT_EQ(a->samples, b->samples);
    EXPECT_EQ(eng::synthesizeSound("no_such_sound"), nullptr);
}

// Doubling u and v and cutting to int gives cells 0 and 1, so each square is two texels wide. In
// the top row, texel 0 gives 0 + 0, which is black, and texel 2 gives 1 + 0, which is white.
eng::TextureData checker() {
    return eng::texsynth::makeTexture("test_checker", 4, 4, true, 1,
                                      [](float u, float v) { return ((int(u * 2) + int(v * 2)) % 2) ? eng::Color{1, 1, 1, 1} : eng::Color{0, 0, 0, 1}; });
}
// One texel wide, so a width of 4 for the checker or 64 for the spark shows that this recipe
// replaced neither.
eng::TextureData blank() { return eng::texsynth::makeTexture("test_checker", 1, 1, true, 1, [](float, float) { return eng::Color{}; }); }

TEST(TextureRegistry, HoldsTheEngineTexturesAndAddsRegisteredOnes) {
    for (const char* n : {"glow", "ground", "scorch", "smoke", "spark"}) EXPECT_NE(eng::findTexture(n), nullptr) << n;
    EXPECT_EQ(eng::findTexture("test_checker"), nullptr);
    eng::registerTexture("test_checker", checker);
    eng::registerTexture("test_checker", blank);  // ignored: the name is taken
    eng::registerTexture("spark", blank);         // and the engine's own stay
    const eng::TextureData* t = eng::findTexture("test_checker");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, eng::findTexture("test_checker"));
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->rgba[0], 0);
    // There are four bytes to a texel, so index 8 is the red byte of the third texel.
    EXPECT_EQ(t->rgba[2 * 4], 255) << "the checker's second square";
    EXPECT_EQ(eng::findTexture("spark")->width, 64);
    auto names = eng::textureNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "test_checker"), 1);
}

}  // namespace
