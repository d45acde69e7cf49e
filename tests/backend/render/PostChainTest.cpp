// The post chain read back: glow round bright light, no dark fringes, the byte
// fallback, and what the presets cost in passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RenderTestUtil.h"
#include "backend/gl/GlPost.h"
#include "engine/math/Random.h"
#include "engine/render/Quality.h"

using namespace eng;
using rtest::Image;

namespace {

constexpr int W = 256, H = 192;
const Vec3 kCamera{0, 0, -4};

ParticleBatch sparks(std::string texture, std::vector<Vec3> at, float size, Color c, BlendMode blend = BlendMode::Additive) {
    ParticleBatch b;
    b.blend = blend;
    b.texture = std::move(texture);
    for (Vec3 p : at) {
        ParticleVertex v;
        v.position = p;
        v.size = size;
        v.color = c;
        b.particles.push_back(v);
    }
    return b;
}

QualitySettings withBloom(int levels) {
    QualitySettings q = qualitySettings(Quality::High);
    q.samples = 1;
    q.bloomLevels = levels;
    return q;
}

using PostChain = rtest::OffscreenTest<W, H>;

/// How much brighter than the empty sky the ring of pixels `r` from the centre is, on average.
double ringLift(const Image& lit, const Image& sky, int r) {
    double sum = 0;
    int n = 0;
    for (int a = 0; a < 64; ++a) {
        float t = float(a) / 64 * 6.2831853f;
        int x = W / 2 + int(std::lround(std::cos(t) * float(r))), y = H / 2 + int(std::lround(std::sin(t) * float(r)));
        sum += lit.at(x, y).lum() - sky.at(x, y).lum();
        ++n;
    }
    return sum / n;
}

TEST_F(PostChain, BrightSparkGlowsBeyondItsSpriteOnlyWithBloom) {
    // A spark 0.5 m wide, 4 m away: about 21 px across, so 20 px out is past its sprite.
    RenderFrame sky = rtest::frameFrom(W, H, kCamera);
    RenderFrame f = sky;
    f.particles.push_back(sparks("spark", {{0, 0, 0}}, 0.5f, {1, 0.8f, 0.5f, 1}));
    // Its sprite ends 10.4 px from the centre; more levels reach further.
    for (auto [levels, reach] : {std::pair{5, 20}, {2, 12}}) {
        SCOPED_TRACE(levels);
        renderer->setQuality(withBloom(levels));
        Image lit = draw(f), dark = draw(sky);
        EXPECT_GT(ringLift(lit, dark, reach), 1.0) << "light spreads past the sprite";
        EXPECT_GT(ringLift(lit, dark, reach - 4), ringLift(lit, dark, reach)) << "and fades with distance";
    }
    renderer->setQuality(withBloom(0));
    Image lit = draw(f), dark = draw(sky);
    EXPECT_EQ(ringLift(lit, dark, 12), 0.0) << "no bloom: nothing outside the sprite";
    EXPECT_GT(lit.at(W / 2, H / 2).lum(), 200) << "the spark itself still burns";
}

TEST_F(PostChain, AFlashFarAboveTheThresholdGlowsRoundAndSoft) {
    // A bang's flash: glow sprites stacked many times over white. The wide levels'
    // texels must not show as a square plateau of white round it.
    RenderFrame sky = rtest::frameFrom(W, H, kCamera);
    RenderFrame f = sky;
    f.particles.push_back(sparks("glow", std::vector<Vec3>(10, Vec3{0, 0, 0}), 0.6f, {1, 0.95f, 0.85f, 1}));
    renderer->setQuality(withBloom(5));
    Image lit = draw(f), dark = draw(sky);
    auto lift = [&](int dx, int dy) { return lit.at(W / 2 + dx, H / 2 + dy).lum() - dark.at(W / 2 + dx, H / 2 + dy).lum(); };
    // The sprite ends about 13 px out.
    EXPECT_LT(lit.at(W / 2 + 26, H / 2).lum(), 225) << "a halo past the sprite, not a plateau of white";
    for (int r : {50, 66}) {
        SCOPED_TRACE(r);
        int d = int(std::lround(r / std::sqrt(2.0)));
        double axis = (lift(r, 0) + lift(-r, 0) + lift(0, r) + lift(0, -r)) / 4;
        double diagonal = (lift(d, d) + lift(-d, d) + lift(d, -d) + lift(-d, -d)) / 4;
        EXPECT_GT(axis, 20.0) << "the glow reaches out";
        EXPECT_LT(std::fabs(diagonal - axis), 0.08 * axis + 2) << "as far along a diagonal as along an axis";
    }
}

TEST_F(PostChain, ADenseSalvoGlowsWithoutWashingOutTheSkyRoundIt) {
    // Hundreds of big cream stars just after their burst, about 24 px across. The wide
    // levels carry their light over the whole frame; rolled off towards white, it was
    // a cream haze there, brighter than the stars of any other burst.
    RenderFrame sky = rtest::frameFrom(W, H, kCamera);
    RenderFrame f = sky;
    std::vector<Vec3> at;
    Random rng(3);
    for (int i = 0; i < 400; ++i) at.push_back(Vec3{rng.range(-0.25f, 0.25f), rng.range(-0.25f, 0.25f), 0});
    f.particles.push_back(sparks("spark", at, 0.3f, {1, 0.92f, 0.75f, 1}));
    renderer->setQuality(withBloom(5));
    Image lit = draw(f), dark = draw(sky);
    EXPECT_GT(ringLift(lit, dark, 20), 40.0) << "it glows";
    EXPECT_LT(ringLift(lit, dark, 60), 110.0) << "five burst widths out, well under the white of a haze";
    EXPECT_LT(ringLift(lit, dark, 80), ringLift(lit, dark, 20));
}

TEST_F(PostChain, DaySkyDoesNotBloom) {
    // The day sky is bright but under the day threshold: with and without bloom alike.
    RenderFrame f = rtest::frameFrom(W, H, kCamera, {-20, 0, 0});
    f.nightSky = false;
    renderer->setQuality(withBloom(5));
    Image glow = draw(f);
    renderer->setQuality(withBloom(0));
    Image none = draw(f);
    long diff = 0;
    for (size_t i = 0; i < glow.rgba.size(); ++i) diff = std::max<long>(diff, std::abs(int(glow.rgba[i]) - int(none.rgba[i])));
    EXPECT_LE(diff, 1);
}

TEST_F(PostChain, SpritesNeverDarkenWhatIsBehindThem) {
    // Each look of sprite over the dark sky below the horizon (no stars there for smoke
    // to hide) and over a smoke cloud: no pixel of the frame gets darker for the sprite
    // being there (no dark rim, no dark square).
    RenderFrame base = rtest::frameFrom(W, H, kCamera, {30, 0, 0});
    base.ambient = {1, 1, 1, 1};  // smoke shows its own colour
    const Vec3 ahead{0, -2, 3.46f};  // where the camera looks, 4 m off
    const Vec3 right{1, 0, 0};
    base.particles.push_back(sparks("smoke", {ahead + right * 0.9f + Vec3{0, 0, 1}}, 2.2f, {0.3f, 0.3f, 0.32f, 0.8f}, BlendMode::Alpha));
    struct Case { const char* texture; BlendMode blend; Color c; float size = 1.2f; };
    const Case cases[] = {
        {"spark", BlendMode::Additive, {1, 0.3f, 0.1f, 1}},
        {"glow", BlendMode::Additive, {0.2f, 0.4f, 1, 0.8f}},
        {"", BlendMode::Additive, {0.5f, 1, 0.5f, 0.6f}},
        {"smoke", BlendMode::Alpha, {0.9f, 0.9f, 0.9f, 0.7f}},
        {"spark", BlendMode::Additive, {1, 0.3f, 0.1f, 1}, 0.12f},  // 5 px: drawn as points
        {"glow", BlendMode::Additive, {0.2f, 0.4f, 1, 0.8f}, 0.12f},
    };
    renderer->setQuality(withBloom(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.texture) + " " + std::to_string(c.size));
        Image bg = draw(base);
        RenderFrame f = base;
        // One on the open sky, one over the cloud, both in front of it.
        f.particles.push_back(sparks(c.texture, {ahead - right * 0.9f, ahead + right * 0.9f}, c.size, c.c, c.blend));
        Image img = draw(f);
        int worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                rtest::Rgb a = img.at(x, y), b = bg.at(x, y);
                if (c.blend == BlendMode::Additive)
                    worst = std::max({worst, b.r - a.r, b.g - a.g, b.b - a.b});
                else  // light smoke over the dark sky
                    worst = std::max(worst, b.lum() - a.lum());
            }
        EXPECT_LE(worst, c.blend == BlendMode::Additive ? 0 : 1);
    }
}

TEST_F(PostChain, ByteTargetFallbackStillRendersAndGlows) {
    RenderFrame sky = rtest::frameFrom(W, H, kCamera);
    RenderFrame f = sky;
    f.particles.push_back(sparks("spark", {{0, 0, 0}}, 0.5f, {1, 0.8f, 0.5f, 1}));
    renderer->setQuality(withBloom(5));
    Image floatSky = draw(sky);
    EXPECT_TRUE(renderer->stats().floatTarget) << "llvmpipe renders to half floats";
    renderer->setFloatTargets(false);
    Image byteSky = draw(sky);
    EXPECT_FALSE(renderer->stats().floatTarget);
    Image lit = draw(f);
    EXPECT_GT(lit.at(W / 2, H / 2).lum(), 200);
    EXPECT_GT(ringLift(lit, byteSky, 12), 1.0) << "bright bytes still bloom";
    rtest::Rgb a = rtest::meanRgb(floatSky, 0, H - 20, W - 1, H - 1), b = rtest::meanRgb(byteSky, 0, H - 20, W - 1, H - 1);
    EXPECT_NEAR(a.b, b.b, 1) << "the sky looks the same in bytes";
    renderer->setFloatTargets(true);
    draw(sky);
    EXPECT_TRUE(renderer->stats().floatTarget);
}

TEST_F(PostChain, PresetsSetThePassCount) {
    RenderFrame f = rtest::frameFrom(W, H, kCamera);
    // One prefilter, a down and an up pass per further level, one composite; low
    // composites at its half size and scales up in one more.
    const std::pair<Quality, int> cases[] = {{Quality::Low, 5}, {Quality::Medium, 6}, {Quality::High, 8}};
    for (auto [q, passes] : cases) {
        renderer->setQuality(qualitySettings(q));
        draw(f);
        EXPECT_EQ(renderer->stats().postPasses, passes) << qualityName(q);
    }
    renderer->setQuality(withBloom(0));
    draw(f);
    EXPECT_EQ(renderer->stats().postPasses, 1) << "the composite alone";
}

TEST(ToneCurve, LinearToTheKneeThenRollsOffBelowOne) {
    EXPECT_FLOAT_EQ(backend::toneCurve(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(backend::toneCurve(backend::kToneKnee), backend::kToneKnee);
    float last = backend::kToneKnee;
    for (float x : {0.7f, 1.0f, 2.0f, 4.0f}) {
        EXPECT_GT(backend::toneCurve(x), last);
        EXPECT_LT(backend::toneCurve(x), 1.0f);
        last = backend::toneCurve(x);
    }
    EXPECT_GT(backend::toneCurve(4.0f), 0.99f) << "bright sparks burn white";
    // On colours: the brightest channel takes the curve, the hue stays.
    auto same = backend::toneMap(0.5f, 0.2f, 0.1f);
    EXPECT_FLOAT_EQ(same[0], 0.5f);
    EXPECT_FLOAT_EQ(same[2], 0.1f);
    auto red = backend::toneMap(2.0f, 0.2f, 0.1f);
    EXPECT_NEAR(red[1] / red[0], 0.1f, 1e-4f) << "a bright red stays red";
    auto blazing = backend::toneMap(12.0f, 1.2f, 0.6f);
    EXPECT_GT(blazing[1], 0.4f) << "far above white it burns towards white";
}

}  // namespace

namespace {

using SpriteLook = rtest::OffscreenTest<W, H>;

TEST_F(SpriteLook, CrackleFlickersPerParticleAndOverTime) {
    // Twenty identical crackle sprites in a row: some flash, some are faint, and the
    // pattern moves on with time.
    rtest::glowOff(*renderer);
    RenderFrame f = rtest::frameFrom(W, H, kCamera);
    std::vector<Vec3> row;
    for (int i = 0; i < 20; ++i) row.push_back({float(i) * 0.22f - 2.1f, 0, 0});
    f.particles.push_back(sparks("crackle", row, 0.2f, {1, 1, 0.9f, 1}));
    auto levels = [&](float time) {
        f.time = time;
        Image img = draw(f);
        std::vector<int> lum;
        for (Vec3 p : row) {
            int x = 0, y = 0;
            EXPECT_TRUE(rtest::toPixel(f, p, x, y));
            lum.push_back(img.at(x, y).lum());
        }
        return lum;
    };
    std::vector<int> a = levels(1.0f), b = levels(1.3f);
    auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    EXPECT_GT(*hi, 200) << "flashes burn white";
    EXPECT_LT(*lo, *hi / 3) << "others are faint at the same moment";
    EXPECT_NE(a, b) << "the flicker moves on";
}

TEST_F(SpriteLook, DaySparksKeepTheirColourOnTheSky) {
    RenderFrame f = rtest::frameFrom(W, H, kCamera, {-20, 0, 0});
    f.nightSky = false;
    const Vec3 at{0, 1.45f, 4};  // up on the sky, in front of the camera
    f.particles.push_back(sparks("spark", {at}, 1.5f, {1, 0.15f, 0.1f, 1}));
    Image img = draw(f);
    int x = 0, y = 0;
    ASSERT_TRUE(rtest::toPixel(f, at + Vec3{0.15f, 0, 0}, x, y));
    rtest::Rgb p = img.at(x, y);
    EXPECT_GT(p.r, p.b + 40) << "red on the blue sky, not washed out to white";
}

}  // namespace

namespace {

using LightPool = rtest::OffscreenTest<W, H>;

TEST_F(LightPool, ColouredBurstLightsTheGroundNearNeutralWithASoftEdge) {
    rtest::glowOff(*renderer);
    RenderFrame f = rtest::frameFrom(W, H, {0, 3, -6}, {30, 0, 0});
    f.ambient = {0, 0, 0, 1};
    f.meshes.push_back(rtest::groundTile({0.5f, 0.5f, 0.5f, 1}));
    LightInfo burst;
    burst.type = LightInfo::Type::Point;
    burst.position = {0, 1, 0};
    burst.color = {0.1f, 1, 0.1f, 1};  // a green star shell
    burst.intensity = 2;
    burst.range = 5;
    f.lights.push_back(burst);
    Image img = draw(f);
    auto at = [&](float z) {  // on the ground, straight out from under the burst
        int px = 0, py = 0;
        EXPECT_TRUE(rtest::toPixel(f, {0, 0, z}, px, py));
        return img.at(px, py);
    };
    rtest::Rgb centre = at(0);
    EXPECT_GT(centre.g, 120) << "the pool is bright under the burst";
    EXPECT_GT(centre.r, centre.g / 2) << "and near neutral, not pure green";
    EXPECT_GT(centre.g, centre.r) << "with a tint of the burst";
    // Out from the centre the light fades without a step.
    int last = centre.lum(), biggestStep = 0;
    for (float z = 0.25f; z < 5.5f; z += 0.25f) {
        int l = at(z).lum();
        EXPECT_LE(l, last + 1);
        biggestStep = std::max(biggestStep, last - l);
        last = l;
    }
    EXPECT_LE(last, 1) << "dark past the range";
    EXPECT_LT(biggestStep, centre.lum() / 4) << "a soft edge, no rim";
}

TEST_F(LightPool, BySunlightABurstBarelyLightsTheGround) {
    // The same ground under the day's light, with and without the burst over it: the
    // pool lifts it far less than the same burst lifts the night ground.
    rtest::glowOff(*renderer);
    auto lift = [&](bool night) {
        RenderFrame f = rtest::frameFrom(W, H, {0, 3, -6}, {30, 0, 0});
        f.nightSky = night;
        f.ambient = night ? Color{0.12f, 0.13f, 0.18f, 1} : Color{0.5f, 0.56f, 0.68f, 1};
        if (!night) {
            LightInfo sun;
            sun.direction = Vec3{0.3f, -0.8f, 0.5f}.normalized();
            sun.intensity = 2.4f;
            sun.color = {1, 0.95f, 0.86f, 1};
            f.lights.push_back(sun);
        }
        f.meshes.push_back(rtest::groundTile({0.15f, 0.15f, 0.14f, 1}));
        int px = 0, py = 0;
        EXPECT_TRUE(rtest::toPixel(f, {0, 0, 0}, px, py));
        const int before = draw(f).at(px, py).lum();
        LightInfo burst;
        burst.type = LightInfo::Type::Point;
        burst.position = {0, 1, 0};
        burst.color = {1, 0.6f, 0.3f, 1};
        burst.intensity = 4;
        burst.range = 5;
        f.lights.push_back(burst);
        return draw(f).at(px, py).lum() - before;
    };
    const int night = lift(true), day = lift(false);
    EXPECT_GT(night, 40) << "a pool at night";
    EXPECT_GT(day, 0) << "a trace of it by day";
    EXPECT_LT(day * 2, night) << "far less by day";
}

}  // namespace
