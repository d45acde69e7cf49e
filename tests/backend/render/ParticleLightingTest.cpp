// Lit smoke in the GL renderer, drawn offscreen: a burst's point light makes the
// alpha smoke round it glow in its colour from every side, night light leaves smoke
// dim, and additive sparks are never touched by any light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "RenderTestUtil.h"

using namespace eng;
using rtest::Image;
using rtest::Rgb;

namespace {

constexpr int W = 192, H = 144;
const Vec3 kCamera{0, 0, -12};
const Color kSmoke{0.32f, 0.32f, 0.36f, 0.35f};

ParticleVertex puff(Vec3 p, float size, Color c) {
    ParticleVertex v;
    v.position = p;
    v.size = size;
    v.color = c;
    return v;
}

ParticleBatch batchOf(BlendMode blend, std::string texture, std::vector<ParticleVertex> ps) {
    ParticleBatch b;
    b.blend = blend;
    b.texture = std::move(texture);
    b.particles.assign(ps.begin(), ps.end());
    return b;
}

/// A night frame: the scene's dim ambient and a weak bluish moon from above and behind.
RenderFrame night() {
    RenderFrame f = rtest::frameFrom(W, H, kCamera);
    f.ambient = {0.12f, 0.13f, 0.18f, 1};
    LightInfo moon;
    moon.direction = Vec3{0.3f, -0.6f, 0.7f}.normalized();
    moon.color = {0.55f, 0.62f, 0.85f, 1};
    moon.intensity = 0.45f;
    f.lights.push_back(moon);
    return f;
}

/// A warm burst flash.
LightInfo flash(Vec3 at, float intensity = 5) {
    LightInfo l;
    l.type = LightInfo::Type::Point;
    l.position = at;
    l.color = {1, 0.45f, 0.2f, 1};
    l.intensity = intensity;
    l.range = 20;
    return l;
}

/// A cloud of smoke puffs round the origin, on a fixed pattern.
ParticleBatch cloud() {
    std::vector<ParticleVertex> ps;
    for (int i = 0; i < 40; ++i) {
        float a = float(i) * 2.39996f, r = 0.4f * std::sqrt(float(i));
        ps.push_back(puff({r * std::cos(a), r * std::sin(a), 0.3f * float(i % 5) - 0.6f}, 2.5f, kSmoke));
    }
    return batchOf(BlendMode::Alpha, "smoke", ps);
}

/// Mean colour of the pixels within `radius` of a world point's pixel.
Rgb around(const Image& img, const RenderFrame& f, Vec3 p, int radius) {
    int cx = 0, cy = 0;
    EXPECT_TRUE(rtest::toPixel(f, p, cx, cy));
    return rtest::meanRgb(img, cx - radius, cy - radius, cx + radius, cy + radius);
}

using ParticleLighting = rtest::OffscreenTest<W, H>;

TEST_F(ParticleLighting, AFlashInsideSmokeMakesItGlowInTheFlashColour) {
    RenderFrame dark = night();
    dark.particles.push_back(cloud());
    RenderFrame lit = dark;
    lit.lights.push_back(flash({0, 0, 0}));
    Image a = draw(dark), b = draw(lit);
    Rgb before = around(a, dark, {0, 0, 0}, 12), after = around(b, lit, {0, 0, 0}, 12);
    EXPECT_LT(before.lum(), 40) << "night smoke stays dim";
    EXPECT_GT(after.lum(), before.lum() + 40) << "the flash lights it";
    EXPECT_GT(after.r - after.b, before.r - before.b + 40) << "warm, in the flash's colour";
    EXPECT_GT(after.r, after.g);
    EXPECT_GT(after.g, after.b);

    Image again = rtest::draw(*rtest::offscreen(W, H), lit);
    EXPECT_TRUE(again.rgba == b.rgba) << "lit smoke renders bit-identically";
}

TEST_F(ParticleLighting, SmokeGlowsFromWhicheverSideTheFlashIs) {
    // One plain puff (soft disc, full alpha at its centre) and a flash 1.5 units away.
    auto centre = [&](const LightInfo* l) {
        RenderFrame f = night();
        f.ambient = {0, 0, 0, 1};
        f.lights.clear();
        if (l) f.lights.push_back(*l);
        f.particles.push_back(batchOf(BlendMode::Alpha, "", {puff({0, 0, 0}, 2, {0.5f, 0.5f, 0.5f, 1})}));
        return draw(f).at(W / 2, H / 2).lum();
    };
    LightInfo front = flash({0, 0, -1.5f}, 1.5f), behind = flash({0, 0, 1.5f}, 1.5f), side = flash({1.5f, 0, 0}, 1.5f),
              inside = flash({0, 0, 0}, 1.5f);
    int none = centre(nullptr), fromFront = centre(&front), fromBehind = centre(&behind), fromSide = centre(&side),
        fromInside = centre(&inside);
    EXPECT_LT(none, 12);
    EXPECT_GT(fromBehind, none + 35) << "backlit smoke glows too";
    EXPECT_GT(fromBehind * 5, fromFront * 2) << "not only on the lit side";
    EXPECT_GE(fromFront, fromBehind);
    EXPECT_GE(fromSide, fromBehind);
    EXPECT_LE(fromSide, fromFront);
    EXPECT_GE(fromInside, fromBehind);
}

TEST_F(ParticleLighting, AmbientLightScalesSmokeColour) {
    // A big plain puff, nearly opaque at its centre, with nothing but ambient light.
    auto centre = [&](Color ambient) {
        RenderFrame f = night();
        f.lights.clear();
        f.ambient = ambient;
        f.particles.push_back(batchOf(BlendMode::Alpha, "", {puff({0, 0, 0}, 8, {0.6f, 0.4f, 0.2f, 1})}));
        return draw(f).at(W / 2, H / 2);
    };
    Rgb full = centre({1, 1, 1, 1}), dim = centre({0.25f, 0.25f, 0.25f, 1}), blue = centre({0, 0, 1, 1});
    EXPECT_NEAR(full.r, 148, 4) << "white light: the smoke's own colour";
    EXPECT_NEAR(full.g * 3, full.r * 2, 4);
    EXPECT_NEAR(full.b * 3, full.r, 4);
    EXPECT_NEAR(dim.r * 4, full.r, 6) << "a quarter of the light, a quarter of the colour";
    EXPECT_NEAR(dim.g * 4, full.g, 6);
    EXPECT_LE(blue.r, 3);
    EXPECT_LE(blue.g, 3);
    EXPECT_NEAR(blue.b, full.b, 2);
}

TEST_F(ParticleLighting, SunlitSmokeKeepsItsHue) {
    // Day light is brighter than a puff's colour can be: the colour saturates as a
    // whole, so its channels keep their ratios (violet does not turn pink-white,
    // orange does not turn yellow).
    const Color colours[] = {{0.45f, 0.15f, 0.8f, 1}, {0.9f, 0.45f, 0.1f, 1}, {0.35f, 0.35f, 0.38f, 1}};
    for (const Color& c : colours) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        RenderFrame f = night();
        f.lights.clear();
        f.ambient = {3, 3, 3, 1};
        f.particles.push_back(batchOf(BlendMode::Alpha, "", {puff({0, 0, 0}, 8, c)}));
        Rgb p = draw(f).at(W / 2, H / 2);
        const float top = std::max({c.r, c.g, c.b});
        const int most = std::max({p.r, p.g, p.b});
        EXPECT_GT(most, 150) << "bright";
        EXPECT_NEAR(p.r, most * c.r / top, 8);
        EXPECT_NEAR(p.g, most * c.g / top, 8);
        EXPECT_NEAR(p.b, most * c.b / top, 8);
    }
}

TEST_F(ParticleLighting, AdditiveSparksIgnoreEveryLight) {
    RenderFrame plain = rtest::frameFrom(W, H, kCamera);
    std::vector<ParticleVertex> sparks;
    for (int i = 0; i < 30; ++i)
        sparks.push_back(puff({0.3f * float(i % 6) - 0.8f, 0.3f * float(i / 6) - 0.6f, 0}, 0.5f, {1, 0.5f, 0.1f, 1}));
    plain.particles.push_back(batchOf(BlendMode::Additive, "spark", sparks));
    plain.particles.push_back(batchOf(BlendMode::Additive, "", sparks));
    RenderFrame lit = plain;
    lit.ambient = {0.9f, 0.2f, 0.9f, 1};
    lit.lights = night().lights;
    lit.lights.push_back(flash({0, 0, -0.5f}, 8));
    EXPECT_TRUE(draw(plain).rgba == draw(lit).rgba);
}

TEST_F(ParticleLighting, SpentFlashesLeaveTheSlotsToLiveOnes) {
    RenderFrame one = night();
    one.particles.push_back(cloud());
    one.lights.push_back(flash({0, 0, 0}));
    // Twelve spent flashes listed first, as a show leaves them, then the live one.
    RenderFrame crowded = night();
    crowded.particles.push_back(cloud());
    for (int i = 0; i < 12; ++i) crowded.lights.push_back(flash({float(i), 0, 0}, 0));
    crowded.lights.push_back(flash({0, 0, 0}));
    EXPECT_TRUE(draw(one).rgba == draw(crowded).rgba);
    // Past the slots the strongest win: nine faint lights out of reach, then the flash.
    RenderFrame many = night();
    many.particles.push_back(cloud());
    for (int i = 0; i < 9; ++i) many.lights.push_back(flash({100, float(i), 0}, 0.1f));
    many.lights.push_back(flash({0, 0, 0}));
    EXPECT_TRUE(draw(one).rgba == draw(many).rgba);
}

}  // namespace
