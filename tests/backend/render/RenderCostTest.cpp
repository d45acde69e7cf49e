// What a frame costs the renderer and what the quality settings change: draws and
// bytes counted by the renderer, and frames read back at each setting.
#include <gtest/gtest.h>

#include "RenderTestUtil.h"
#include "backend/gl/GlApi.h"
#include "engine/render/Quality.h"

using namespace eng;
using rtest::Image;

namespace {

constexpr int W = 240, H = 160;

MeshDraw meshAt(const char* mesh, Vec3 p, Color c, const char* texture = "") {
    MeshDraw d;
    d.mesh = mesh;
    d.model = Mat4::trs(p, Quat::identity(), {0.4f, 0.4f, 0.4f});
    d.color = c;
    d.texture = texture;
    return d;
}

// A row of cubes and cylinders in two looks, sparks of three textures and smoke.
RenderFrame busyFrame() {
    RenderFrame f = rtest::frameFrom(W, H, {0, 0, -6});
    LightInfo sun;
    sun.direction = {0.3f, -0.5f, 1};
    sun.color = {1, 1, 1, 1};
    f.lights.push_back(sun);
    for (int i = 0; i < 12; ++i) {
        float x = float(i) * 0.5f - 3;
        f.meshes.push_back(meshAt("cube", {x, -1, 0}, {0.2f + 0.05f * float(i), 0.5f, 0.3f, 1}));
        f.meshes.push_back(meshAt("cylinder", {x, 1, 0}, {0.8f, 0.2f, 0.2f, 1}, "paper_red"));
    }
    for (const char* tex : {"spark", "glow", ""}) {
        ParticleBatch b;
        b.texture = tex;
        for (int i = 0; i < 300; ++i) {
            ParticleVertex v;
            v.position = {float(i % 30) * 0.2f - 3, float(i / 30) * 0.2f - 1, -1};
            v.size = 0.1f;
            v.color = {1, 0.6f, 0.2f, 1};
            b.particles.push_back(v);
        }
        f.particles.push_back(b);
    }
    ParticleBatch smoke;
    smoke.blend = BlendMode::Alpha;
    smoke.texture = "smoke";
    for (int i = 0; i < 50; ++i) {
        ParticleVertex v;
        v.position = {float(i) * 0.1f - 2.5f, 0, float(i % 7) * 0.1f};
        v.size = 0.8f;
        v.color = {0.6f, 0.6f, 0.6f, 0.5f};
        smoke.particles.push_back(v);
    }
    f.particles.push_back(smoke);
    return f;
}

using RenderCost = rtest::OffscreenTest<W, H>;

TEST_F(RenderCost, AllParticlesTakeTwoDrawsOfTwentyBytesEach) {
    RenderFrame f = busyFrame();
    draw(f);
    backend::RenderStats s = renderer->stats();
    EXPECT_EQ(s.particles, 950);
    EXPECT_EQ(s.particleDraws, 2) << "one alpha draw, one additive draw, whatever the textures";
    EXPECT_EQ(s.particleBytes, size_t(950) * 20);
}

TEST_F(RenderCost, SmallSparksDrawAsPointsAndLookAsTheirQuadsDo) {
    // Sparks 2 to 7 px wide of three textures, and one 23 px wide, over the night sky.
    RenderFrame f = rtest::frameFrom(W, H, {0, 0, -6});
    const char* textures[] = {"spark", "glow", ""};
    for (int t = 0; t < 3; ++t) {
        ParticleBatch b;
        b.texture = textures[t];
        for (int i = 0; i < 40; ++i) {
            ParticleVertex v;
            v.position = {float(i % 10) * 0.5f - 2.25f, float(i / 10 + t * 4) * 0.22f - 1.3f, 0};
            v.size = 0.09f + 0.02f * float(i % 10);
            v.rotation = float(i) * 0.7f;
            v.color = {1, 0.5f + 0.1f * float(t), 0.2f, 1};
            b.particles.push_back(v);
        }
        f.particles.push_back(b);
    }
    ParticleVertex big;
    big.position = {0, 1.6f, 0};
    big.size = 1;
    big.color = {0.3f, 0.6f, 1, 1};
    f.particles[0].particles.push_back(big);
    rtest::glowOff(*renderer);
    Image points = draw(f);
    const backend::RenderStats s = renderer->stats();
    renderer->setPointSprites(false);
    Image quads = draw(f);
    EXPECT_EQ(renderer->stats().particleDraws, 1);
    renderer->setPointSprites(true);
    EXPECT_EQ(s.particleDraws, 2) << "the small ones as points, the big one as a quad";
    EXPECT_EQ(s.particleBytes, size_t(121) * 20);
    // The same light in all.
    long sumP = 0, sumQ = 0;
    for (size_t i = 0; i < points.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) sumP += points.rgba[i + c], sumQ += quads.rgba[i + c];
    const Image bare = draw(rtest::frameFrom(W, H, {0, 0, -6}));
    long sky = 0;
    for (size_t i = 0; i < bare.rgba.size(); i += 4) sky += bare.rgba[i] + bare.rgba[i + 1] + bare.rgba[i + 2];
    EXPECT_GT(sumQ - sky, long(W) * H / 4) << "the fixture has light to compare";
    EXPECT_NEAR(double(sumP - sky), double(sumQ - sky), 0.1 * double(sumQ - sky));
    // Sprite by sprite: the light round each, and its brightest pixel.
    for (const ParticleBatch& b : f.particles)
        for (size_t i = 0; i < 10; ++i) {
            SCOPED_TRACE("\"" + b.texture + "\" " + std::to_string(i));
            int x = 0, y = 0;
            ASSERT_TRUE(rtest::toPixel(f, b.particles[i].position(), x, y));
            const double p = rtest::meanRgb(points, x - 2, y - 2, x + 3, y + 3).lum();
            const double q = rtest::meanRgb(quads, x - 2, y - 2, x + 3, y + 3).lum();
            EXPECT_NEAR(p, q, 0.2 * q + 2);
            int peakP = 0, peakQ = 0;
            for (int v = y - 2; v <= y + 3; ++v)
                for (int u = x - 2; u <= x + 3; ++u)
                    peakP = std::max(peakP, points.at(u, v).lum()), peakQ = std::max(peakQ, quads.at(u, v).lum());
            EXPECT_NEAR(peakP, peakQ, 0.3 * peakQ + 10);
        }
}

TEST_F(RenderCost, SpritesOutOfViewAreLeftOutAndTheFrameStaysTheSame) {
    // The camera at z -6 sees about 5.2 m either side and 3.5 m up and down at z 0.
    RenderFrame seen = busyFrame();
    ParticleVertex edge;  // centred outside, wide enough to reach in: kept
    edge.position = {5.6f, 0, 0};
    edge.size = 3;
    edge.color = {0.3f, 0.6f, 1, 1};
    seen.particles[0].particles.push_back(edge);
    edge.position = {0, 4.4f, 0};
    edge.color = {0.6f, 0.6f, 0.6f, 0.8f};
    seen.particles.back().particles.push_back(edge);  // a smoke puff over the top edge
    size_t inView = 0;
    for (const ParticleBatch& b : seen.particles) inView += b.particles.size();

    RenderFrame all = seen;
    const Vec3 away[] = {{30, 0, 0}, {-30, 0, 0}, {0, 30, 0}, {0, -30, 0}, {0, 0, -20}, {8, 0, 1}};
    size_t total = inView;
    for (ParticleBatch& b : all.particles)
        for (const Vec3& p : away) {
            ParticleVertex v;
            v.position = p;
            v.size = b.blend == BlendMode::Alpha ? 1.0f : 0.3f;
            v.color = {1, 1, 1, 1};
            b.particles.push_back(v);
            ++total;
        }
    const Image expected = draw(seen);
    EXPECT_EQ(renderer->stats().particlesDrawn, int(inView));
    const Image got = draw(all);
    const backend::RenderStats s = renderer->stats();
    EXPECT_EQ(s.particles, int(total));
    EXPECT_EQ(s.particlesDrawn, int(inView)) << "only what the view holds is uploaded";
    EXPECT_EQ(s.particleBytes, inView * 20);
    EXPECT_TRUE(got.rgba == expected.rgba);
    // The wide sprites centred outside still light the edges they reach.
    const Image bare = draw(rtest::frameFrom(W, H, {0, 0, -6}));
    int x = 0, y = 0;
    ASSERT_TRUE(rtest::toPixel(seen, {4.9f, 0, 0}, x, y));
    x = std::clamp(x, 3, W - 4);
    EXPECT_GT(rtest::meanRgb(got, x - 3, y - 3, x + 4, y + 4).lum(), rtest::meanRgb(bare, x - 3, y - 3, x + 4, y + 4).lum() + 20);
}

TEST_F(RenderCost, MeshesOfOneShapeAndLookShareADraw) {
    RenderFrame f = busyFrame();
    f.particles.clear();
    f.nightSky = false;  // the sky dome alone: one draw
    draw(f);
    backend::RenderStats s = renderer->stats();
    EXPECT_EQ(s.meshes, 24);
    EXPECT_EQ(s.drawCalls, 1 + 2) << "the sky, the cubes, the cylinders";
}

TEST_F(RenderCost, InstancedMeshesLookAsTheyDidOneByOne) {
    // The same cubes drawn as one instanced run and as runs of one (each its own look).
    RenderFrame f = busyFrame();
    f.particles.clear();
    Image together = draw(f);
    for (size_t i = 0; i < f.meshes.size(); ++i) f.meshes[i].specular = 0.25f + 1e-6f * float(i);
    Image apart = draw(f);
    EXPECT_EQ(renderer->stats().drawCalls, 2 + 24);
    long diff = 0;
    for (size_t i = 0; i < together.rgba.size(); ++i) diff += std::abs(int(together.rgba[i]) - int(apart.rgba[i]));
    EXPECT_LT(double(diff) / double(together.rgba.size()), 0.05);
}

TEST_F(RenderCost, QualityCapsThePointLightsStrongestFirst) {
    RenderFrame f = rtest::frameFrom(W, H, {0, 1, -4}, {20, 0, 0});
    f.ambient = {0, 0, 0, 1};
    MeshDraw ground = meshAt("plane", {0, -1, 0}, {0.8f, 0.8f, 0.8f, 1});
    ground.model = Mat4::trs({0, -1, 0}, Quat::identity(), {3, 1, 3});
    f.meshes.push_back(ground);
    // Six weak lights in a row, and one strong one at the right, last in the frame.
    for (int i = 0; i < 7; ++i) {
        LightInfo l;
        l.type = LightInfo::Type::Point;
        l.position = {float(i) * 0.8f - 2.4f, -0.5f, 1};
        l.range = 1.2f;
        l.color = {1, 1, 1, 1};
        l.intensity = i == 6 ? 2.0f : 0.5f;
        f.lights.push_back(l);
    }
    QualitySettings low = qualitySettings(Quality::Low);
    low.renderScale = 1;
    renderer->setQuality(low);
    Image img = draw(f);
    EXPECT_EQ(renderer->stats().pointLights, 2);
    int x = 0, y = 0;
    ASSERT_TRUE(rtest::toPixel(f, {2.4f, -1, 1}, x, y));
    EXPECT_GT(img.at(x, y).lum(), 100) << "the strongest light keeps its slot";
    renderer->setQuality(qualitySettings(Quality::High));
    draw(f);
    EXPECT_EQ(renderer->stats().pointLights, 7);
}

TEST_F(RenderCost, LowQualityDrawsAtHalfSizeAndScalesUp) {
    RenderFrame f = busyFrame();
    Image high = draw(f);
    renderer->setQuality(qualitySettings(Quality::Low));
    Image low = draw(f);
    ASSERT_EQ(low.w, W);
    ASSERT_EQ(low.h, H);
    // Scaled up from half size: the picture is the same, only softer.
    long diff = 0;
    for (size_t i = 0; i < high.rgba.size(); ++i) diff += std::abs(int(high.rgba[i]) - int(low.rgba[i]));
    EXPECT_LT(double(diff) / double(high.rgba.size()), 12.0);
    EXPECT_FALSE(high.rgba == low.rgba);
    // Back to full size without multisampling: edges are hard, never half covered.
    renderer->setQuality(qualitySettings(Quality::Medium));
    Image medium = draw(f);
    EXPECT_FALSE(medium.rgba == high.rgba) << "high smooths its edges with 4x MSAA, medium does not";
}

}  // namespace

namespace {

TEST_F(RenderCost, FarGroundFadesIntoTheHorizonNearGroundKeepsItsColour) {
    for (bool night : {true, false}) {
        SCOPED_TRACE(night ? "night" : "day");
        RenderFrame f = rtest::frameFrom(W, H, {0, 2, 0}, {5, 0, 0});
        f.nightSky = night;
        f.ambient = {1, 1, 1, 1};
        MeshDraw ground = meshAt("plane", {0, 0, 0}, {0.6f, 0.3f, 0.1f, 1});
        ground.model = Mat4::trs({0, 0, 0}, Quat::identity(), {100, 1, 100});
        f.meshes.push_back(ground);
        Image img = draw(f);
        int nx = 0, ny = 0, fx = 0, fy = 0;
        ASSERT_TRUE(rtest::toPixel(f, {0, 0, 12}, nx, ny));
        ASSERT_TRUE(rtest::toPixel(f, {0, 0, 400}, fx, fy));
        rtest::Rgb nearPx = img.at(nx, ny), farPx = img.at(fx, fy);
        EXPECT_NEAR(nearPx.r, 153, 3) << "within 25 m: the material's own colour";
        EXPECT_NEAR(nearPx.b, 26, 3);
        // Far off, the ground is mostly the horizon's colour: bluish, by day also light.
        EXPECT_GT(farPx.b, farPx.r);
        if (!night) {
            EXPECT_GT(farPx.lum(), nearPx.lum());
        }
    }
}

}  // namespace

namespace {

// A cloud of smoke over the night sky and a lit cube, part of the cloud in front of
// the cube and a second cube in front of the cloud.
RenderFrame smokeFrame() {
    RenderFrame f = rtest::frameFrom(W, H, {0, 0, -6});
    LightInfo sun;
    sun.direction = {0.3f, -0.5f, 1};
    sun.color = {1, 1, 1, 1};
    f.lights.push_back(sun);
    f.meshes.push_back(meshAt("cube", {1.2f, 0, 1}, {0.9f, 0.4f, 0.2f, 1}));
    f.meshes.back().model = Mat4::trs({1.2f, 0, 1}, Quat::identity(), {1.5f, 1.5f, 1.5f});
    f.meshes.push_back(meshAt("cube", {-0.8f, -0.3f, -2}, {0.2f, 0.4f, 0.9f, 1}));
    ParticleBatch smoke;
    smoke.blend = BlendMode::Alpha;
    smoke.texture = "smoke";
    for (int i = 0; i < 40; ++i) {
        ParticleVertex v;
        v.position = {float(i % 8) * 0.45f - 1.8f, float(i / 8) * 0.35f - 0.8f, float(i % 3) * 0.2f};
        v.size = 1.2f;
        v.rotation = float(i);
        v.color = {0.8f, 0.8f, 0.85f, 0.35f};
        smoke.particles.push_back(v);
    }
    f.particles.push_back(smoke);
    return f;
}

TEST_F(RenderCost, SmokeAtHalfSizeLiesWhereFullSizeSmokeDoes) {
    RenderFrame f = smokeFrame();
    QualitySettings q = qualitySettings(Quality::Low);
    q.renderScale = 1;
    q.smokeScale = 1;
    renderer->setQuality(q);
    Image full = draw(f);
    q.smokeScale = 0.5f;
    renderer->setQuality(q);
    Image half = draw(f);
    RenderFrame bare = f;
    bare.particles.clear();
    Image none = draw(bare);
    EXPECT_EQ(renderer->stats().particleDraws, 0);
    draw(f);
    EXPECT_EQ(renderer->stats().particleDraws, 2) << "the smoke into its target and the composite";
    // Over the cloud, both paths brighten the sky and the cube by the same amount.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(rtest::toPixel(f, {-1.2f, -0.2f, 0}, x0, y0));
    ASSERT_TRUE(rtest::toPixel(f, {1.2f, 0.4f, 0}, x1, y1));
    const rtest::Rgb fullMean = rtest::meanRgb(full, x0, y0, x1, y1), halfMean = rtest::meanRgb(half, x0, y0, x1, y1);
    const rtest::Rgb noneMean = rtest::meanRgb(none, x0, y0, x1, y1);
    EXPECT_GT(fullMean.lum(), noneMean.lum() + 30) << "the fixture has smoke to see";
    EXPECT_NEAR(halfMean.r, fullMean.r, 4);
    EXPECT_NEAR(halfMean.g, fullMean.g, 4);
    EXPECT_NEAR(halfMean.b, fullMean.b, 4);
    // Pixel by pixel only the soft edges differ.
    long diff = 0;
    for (size_t i = 0; i < full.rgba.size(); ++i) diff += std::abs(int(full.rgba[i]) - int(half.rgba[i]));
    EXPECT_LT(double(diff) / double(full.rgba.size()), 3.0);
    // The cube in front still hides the smoke behind it, and clear sky stays clear.
    for (Vec3 p : {Vec3{-0.8f, -0.3f, -2.5f}, Vec3{-3.2f, 2.6f, 3}}) {
        int x = 0, y = 0;
        ASSERT_TRUE(rtest::toPixel(f, p, x, y));
        const rtest::Rgb a = half.at(x, y), b = none.at(x, y);
        EXPECT_NEAR(a.r, b.r, 3) << p.x << "," << p.y;
        EXPECT_NEAR(a.g, b.g, 3);
        EXPECT_NEAR(a.b, b.b, 3);
    }
}

TEST_F(RenderCost, EveryPresetRendersWithoutGlErrors) {
    RenderFrame f = smokeFrame();
    for (const RenderFrame& extra : {busyFrame()})
        for (const ParticleBatch& b : extra.particles) f.particles.push_back(b);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
        SCOPED_TRACE(qualityName(q));
        renderer->setQuality(qualitySettings(q));
        Image img = draw(f);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_LE(renderer->stats().particleDraws, 4);
        long lit = 0;
        for (size_t i = 0; i < img.rgba.size(); i += 4) lit += img.rgba[i] > 60;
        EXPECT_GT(lit, long(W) * H / 20) << "the frame shows its meshes, smoke and sparks";
    }
}

}  // namespace
