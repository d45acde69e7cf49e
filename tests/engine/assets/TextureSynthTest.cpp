// The blocks textures are made of: noise that tiles at its period on both sides of
// zero, and large textures made in bands that join without a seam.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/TextureSynth.h"

namespace {

using namespace eng::texsynth;

TEST(TextureSynth, ValueNoiseRepeatsAtItsPeriodOnBothSidesOfZero) {
    for (int period : {1, 3, 4, 7, 128}) {
        for (float x : {-9.75f, -3.2f, -0.5f, 0.0f, 0.3f, 2.9f, 11.6f}) {
            const float y = 0.37f * x + 0.1f;
            const float here = valueNoise(x, y, period, period, 5);
            // Shifting by the period moves the fraction by a rounding step at most.
            EXPECT_NEAR(valueNoise(x + float(period), y, period, period, 5), here, 1e-4) << "period " << period << " x " << x;
            EXPECT_NEAR(valueNoise(x, y - float(period), period, period, 5), here, 1e-4) << "period " << period << " x " << x;
        }
    }
    // It runs on across the period's edge without a step: a texture tiles.
    for (int period : {1, 3, 4, 7, 128})
        EXPECT_NEAR(valueNoise(float(period) - 0.001f, 0.5f, period, period, 5), valueNoise(0, 0.5f, period, period, 5), 1e-3)
            << "period " << period;
    // The lattice values are hashes in [0, 1), and the noise passes through them.
    EXPECT_EQ(valueNoise(2, 1, 4, 4, 9), hashFloat(2, 1, 9));
    EXPECT_EQ(valueNoise(-1, 1, 3, 3, 9), hashFloat(2, 1, 9));
}

TEST(TextureSynth, ALargeTextureIsEveryTexelOfItsRecipe) {
    // 512 x 512 is made in bands; rows either side of each band's edge and both ends.
    auto shade = [](float u, float v) { return eng::Color{u, v, std::fabs(u - v), 1}; };
    eng::TextureData t = makeTexture("bands", 512, 512, true, 1, shade);
    ASSERT_EQ(t.rgba.size(), size_t(512) * 512 * 4);
    for (int y : {0, 127, 128, 255, 256, 383, 384, 511})
        for (int x : {0, 200, 511}) {
            eng::Color c = shade((float(x) + 0.5f) / 512, (float(y) + 0.5f) / 512);
            const uint8_t* p = &t.rgba[(size_t(y) * 512 + size_t(x)) * 4];
            EXPECT_EQ(p[0], std::lround(c.r * 255)) << x << "," << y;
            EXPECT_EQ(p[1], std::lround(c.g * 255)) << x << "," << y;
            EXPECT_EQ(p[2], std::lround(c.b * 255)) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
}

}  // namespace
