/*
 * Reads the RGBA bytes of the named textures and checks the properties that drawing relies on:
 * complete images, transparent borders, matching seams and the expected colours. The fireworks'
 * own textures are registered during static initialisation, before gtest runs a test, so each test
 * can look names up with findTexture straight away. Two helpers turn a position into a byte
 * offset, one from fractions of the image and one from pixel indices. The limits are loose
 * brightness or alpha bounds and not exact pixel values, so small changes to an image still pass.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/FireworkTextures.h"
#include "engine/assets/TextureLibrary.h"

using namespace eng;

namespace {

// The engine's textures and the fireworks' own, as the game sees them after start-up.
const bool kRegistered = (registerFireworkTextures(), true);

// Scales u and v to a pixel and clamps to the last one: at width 64, u = 1 gives 64 and is read as
// column 63. The fourth byte of a pixel is its alpha.
int alphaAt(const TextureData& t, float u, float v) {
    int x = std::min(t.width - 1, int(u * float(t.width))), y = std::min(t.height - 1, int(v * float(t.height)));
    return t.rgba[(size_t(y) * size_t(t.width) + size_t(x)) * 4 + 3];
}

// Weights red, green and blue 3:6:1 in whole numbers, so white gives 255. The indices are not
// clamped and must lie inside the image.
int lumAt(const TextureData& t, int x, int y) {
    const uint8_t* p = &t.rgba[(size_t(y) * size_t(t.width) + size_t(x)) * 4];
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}


TEST(TextureLibrary, EveryNameGivesAFullImage) {
    const char* names[] = {"cracker_paper", "crackle", "fuse",  "glow",  "ground",     "paper_blue",
                           "paper_red",     "scorch",  "smoke", "spark", "spark_fork", "stick"};
    auto listed = textureNames();
    // The size is asserted first because the loop indexes names by the length of the listing. The
    // order is checked too: it is alphabetical.
    ASSERT_EQ(listed.size(), std::size(names));
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], names[i]);
    for (const char* n : names) {
        const TextureData* t = findTexture(n);
        ASSERT_NE(t, nullptr) << n;
        // A second lookup has to return the same address, so callers can compare or keep the
        // pointer.
        EXPECT_EQ(t, findTexture(n));
        EXPECT_EQ(t->name, n);
        EXPECT_GT(t->width, 0);
        EXPECT_GT(t->height, 0);
        EXPECT_EQ(t->rgba.size(), size_t(t->width) * size_t(t->height) * 4) << n;
    }
    EXPECT_EQ(findTexture("nope"), nullptr);
}

TEST(TextureLibrary, ParticleAndDecalTexturesFadeToTheEdge) {
    struct Case {
        const char* name;
        int centreAtLeast;
    } cases[] = {{"spark", 250}, {"crackle", 250}, {"glow", 200}, {"smoke", 80}, {"scorch", 150}, {"spark_fork", 200}};
    for (const Case& c : cases) {
        const TextureData& t = *findTexture(c.name);
        EXPECT_FALSE(t.repeat) << c.name;
        EXPECT_GE(alphaAt(t, 0.5f, 0.5f), c.centreAtLeast) << c.name;
        // Walks the four borders at pixel centres. The coordinate 0.999 selects the last row or
        // column: at size 128 it gives 127.87, which truncates to 127.
        for (int i = 0; i < t.width; ++i) {
            float s = (float(i) + 0.5f) / float(t.width);
            ASSERT_EQ(alphaAt(t, s, 0), 0) << c.name;
            ASSERT_EQ(alphaAt(t, 0, s), 0) << c.name;
            ASSERT_EQ(alphaAt(t, s, 0.999f), 0) << c.name;
            ASSERT_EQ(alphaAt(t, 0.999f, s), 0) << c.name;
        }
    }
}

TEST(TextureLibrary, SparkCoreIsSmall) {
    const TextureData& t = *findTexture("spark");
    // This point lies 0.2 from the centre on both axes, about 0.28 along the diagonal, where rays
    // along the axes would not brighten it.
    EXPECT_LT(alphaAt(t, 0.7f, 0.7f), 80) << "soft falloff off the axes";
}

// Tileable textures: the last column runs on into the first, and the last row into the
// first, about as smoothly as neighbouring columns inside.
TEST(TextureLibrary, RepeatingTexturesTile) {
    struct Case {
        const char* name;
        bool tilesInV;
    } cases[] = {{"ground", true}, {"fuse", true}, {"paper_red", false}, {"paper_blue", false}};
    for (const Case& c : cases) {
        const TextureData& t = *findTexture(c.name);
        EXPECT_TRUE(t.repeat) << c.name;
        // Sums the brightness steps over the wrap-around and, as a yardstick, between two
        // neighbours in the middle. At width 256 these are columns 255 and 0 against 127 and 128.
        auto seam = [&](bool alongU) {
            long across = 0, inside = 0;
            int n = alongU ? t.height : t.width, last = (alongU ? t.width : t.height) - 1;
            for (int i = 0; i < n; ++i) {
                auto lum = [&](int k) { return alongU ? lumAt(t, k, i) : lumAt(t, i, k); };
                across += std::abs(lum(last) - lum(0));
                inside += std::abs(lum(last / 2) - lum(last / 2 + 1));
            }
            return std::pair{across, inside};
        };
        auto [acrossU, insideU] = seam(true);
        // The extra height allows one brightness level per row on average, so a flat texture whose
        // inner difference is 0 does not fail over rounding.
        EXPECT_LE(acrossU, insideU * 2 + long(t.height)) << c.name << " seam in u";
        if (c.tilesInV) {
            auto [acrossV, insideV] = seam(false);
            EXPECT_LE(acrossV, insideV * 2 + long(t.width)) << c.name << " seam in v";
        }
    }
}

TEST(TextureLibrary, StickIsCoatedInTheMiddleOfVAndBurntElsewhere) {
    const TextureData& t = *findTexture("stick");
    // Averages whole rows, with the end row excluded: at height 64, the range 0.26 to 0.7 covers
    // rows 16 to 43.
    auto meanLumV = [&](float v0, float v1) {
        long sum = 0, n = 0;
        for (int y = int(v0 * float(t.height)); y < int(v1 * float(t.height)); ++y)
            for (int x = 0; x < t.width; ++x) sum += lumAt(t, x, y), ++n;
        return float(sum) / float(n);
    };
    // The sampled ranges leave gaps at 0.23 to 0.26 and 0.7 to 0.76, so the exact position of the
    // transitions is not tested.
    EXPECT_GT(meanLumV(0.26f, 0.7f), 100) << "coating";
    EXPECT_LT(meanLumV(0.76f, 1.0f), 35) << "burnt above the coating";
    EXPECT_LT(meanLumV(0.0f, 0.23f), 35) << "and below it";
}

TEST(TextureLibrary, PaperIsRedOrBlueWithGoldBands) {
    auto colour = [](const TextureData& t, float u, float v) {
        int x = int(u * float(t.width)), y = int(v * float(t.height));
        const uint8_t* p = &t.rgba[(size_t(y) * size_t(t.width) + size_t(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const TextureData& red = *findTexture("paper_red");
    // One sample is taken away from the bands and one on a band, so moving the bands in v means
    // moving these points as well.
    auto body = colour(red, 0.03f, 0.35f), band = colour(red, 0.5f, 0.12f);
    EXPECT_GT(body[0], body[1] + 80);
    EXPECT_GT(band[0], 180) << "gold";
    EXPECT_GT(band[1], 130) << "gold";
    const TextureData& blue = *findTexture("paper_blue");
    auto bbody = colour(blue, 0.03f, 0.35f);
    EXPECT_GT(bbody[2], bbody[0] + 60);
}

}  // namespace
