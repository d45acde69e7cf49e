// The GL renderer drawn offscreen through EGL and llvmpipe, checked by pixel probes.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "RenderTestUtil.h"
#include "backend/gl/GlPost.h"
#include "effects/FireworkTextures.h"
#include "engine/math/Mathf.h"

using namespace eng;
using rtest::Image;

namespace {
// The sparkler stick's texture has marks at known v, which shows where the UVs land.
const bool kRegistered = (registerFireworkTextures(), true);
}  // namespace
using rtest::Rgb;

namespace {

// Both the fixture's target and the frames' projection are built from this size, so a world point
// projected for a frame lands on the pixel that was drawn for it.
constexpr int W = 256, H = 192;
// Unrotated, the camera looks along +z, so smaller z is nearer and a cube's visible face is the
// one towards -z.
const Vec3 kCamera{0, 0, -4};

// The cube is never rotated, so its front face lies at p.z - scale.z / 2; for the scene's cube
// that is z = -0.6, the depth the colour probes use.
MeshDraw cubeAt(Vec3 p, Vec3 scale, Color c) {
    MeshDraw d;
    d.mesh = "cube";
    d.model = Mat4::trs(p, Quat::identity(), scale);
    d.color = c;
    return d;
}

ParticleVertex particle(Vec3 p, float size, Color c, float rotation = 0) {
    ParticleVertex v;
    v.position = p;
    v.size = size;
    v.color = c;
    v.rotation = rotation;
    return v;
}

// An empty texture name stands for the plain soft disc, which tests use when the flecks of a real
// texture would disturb a probe.
ParticleBatch batch(BlendMode blend, std::string texture, std::vector<ParticleVertex> ps) {
    ParticleBatch b;
    b.blend = blend;
    b.texture = std::move(texture);
    b.particles.assign(ps.begin(), ps.end());
    return b;
}

// A green cube facing the camera, lit head-on by a white directional light, and a
// batch of orange sparks up to the left, over the night sky.
RenderFrame scene() {
    RenderFrame f = rtest::frameFrom(W, H, kCamera);
    f.time = 0.5f;
    f.ambient = {0.1f, 0.1f, 0.1f, 1};
    LightInfo sun;
    // The direction is the way the light travels, not where it comes from: +z runs from the camera
    // into the scene and meets the cube's front face squarely.
    sun.direction = {0, 0, 1};
    sun.color = {1, 1, 1, 1};
    sun.intensity = 0.8f;
    f.lights.push_back(sun);
    f.meshes.push_back(cubeAt({0, 0, 0}, {1.2f, 1.2f, 1.2f}, {0.2f, 0.7f, 0.3f, 1}));
    std::vector<ParticleVertex> sparks;
    // The five quads are 0.6 wide but only 0.05 apart, so they overlap and their light adds up.
    // The middle one, i = 2, sits at x = -1.8 + 0.1 = -1.7, where the spark tests probe.
    for (int i = 0; i < 5; ++i) sparks.push_back(particle({-1.8f + 0.05f * float(i), 1.2f, 2}, 0.6f, {1, 0.5f, 0.1f, 1}));
    f.particles.push_back(batch(BlendMode::Additive, "spark", sparks));
    return f;
}

// The frame must be the one the image was drawn from, as its matrices place the point. The check
// is an EXPECT because ASSERT can't be used in a function that returns a value, so after a miss
// the test goes on and still reads a pixel.
Rgb probe(const Image& img, const RenderFrame& f, Vec3 world) {
    int x = 0, y = 0;
    EXPECT_TRUE(rtest::toPixel(f, world, x, y)) << "point off screen";
    return img.at(x, y);
}

/// Mean luminance of the 5 x 5 pixels round a world point: textures have flecks.
int blockLum(const Image& img, const RenderFrame& f, Vec3 world) {
    int x = 0, y = 0, sum = 0;
    EXPECT_TRUE(rtest::toPixel(f, world, x, y)) << "point off screen";
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) sum += img.at(x + dx, y + dy).lum();
    // Integer division drops the fraction, so the mean may read up to one level low; callers
    // compare it only with wide limits.
    return sum / 25;
}

/// The bytes a colour comes out as, through the composite's tone curve.
Rgb expected(Color c) {
    auto m = backend::toneMap(c.r, c.g, c.b);
    // Rounds to the nearest byte, as in 0.5 * 255 = 127.5, which gives 128; plain truncation would
    // put many expected values one level too low.
    auto b = [](float v) { return int(std::lround(v * 255)); };
    return {b(m[0]), b(m[1]), b(m[2])};
}

// Each channel is held to the tolerance on its own, so a shift of hue can't hide behind an
// unchanged brightness.
void expectNear(Rgb got, Rgb want, int tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

/// Mean colour of the sky over the top rows, which hold neither cube nor sparks.
Rgb skyMean(const Image& img, int x0, int x1) { return rtest::meanRgb(img, x0, img.h - 12, x1 - 1, img.h - 1); }

using OffscreenRender = rtest::OffscreenTest<W, H>;

TEST_F(OffscreenRender, ImageHasTheRequestedSize) {
    Image img = draw(scene());
    EXPECT_EQ(img.w, W);
    EXPECT_EQ(img.h, H);
    ASSERT_EQ(img.rgba.size(), size_t(W * H * 4));
    // Bytes 3, 7, 11 and so on are the alphas. The size is asserted first, as this loop alone
    // would pass on an empty image.
    for (size_t i = 3; i < img.rgba.size(); i += 4) ASSERT_EQ(img.rgba[i], 255) << "alpha stays opaque";
}

TEST_F(OffscreenRender, CubeCentreHasTheLitColour) {
    rtest::glowOff(*renderer);  // the sparks' glow would reach the cube
    RenderFrame f = scene();
    Image img = draw(f);
    // Lambert with the light head-on (n.l = 1) plus the full Blinn highlight (n.h = 1).
    Color albedo{0.2f, 0.7f, 0.3f, 1};
    // Ambient plus the sun's intensity, 0.9 in all, multiplies the albedo.
    float light = 0.1f + 0.8f;
    // The highlight is the sun's 0.8 times the mesh's unset specular strength of 0.25, and is
    // added as white, not tinted by the albedo. The colour before the tone curve is therefore 0.2
    // * 0.9 + 0.2 = 0.38 red, 0.83 green and 0.47 blue.
    float shine = 0.8f * 0.25f;
    Rgb want = expected({albedo.r * light + shine, albedo.g * light + shine, albedo.b * light + shine, 1});
    expectNear(probe(img, f, {0, 0, -0.6f}), want, 3, "cube front centre");

    // A rough material takes the highlight's strength from its own specular value.
    for (MeshDraw& m : f.meshes) m.specular = 0;
    // Without the 0.2 of highlight the same point should fall to 0.18, 0.63 and 0.27, which shows
    // that the term comes from the material and not from the light alone.
    img = draw(f);
    expectNear(probe(img, f, {0, 0, -0.6f}), expected({albedo.r * light, albedo.g * light, albedo.b * light, 1}), 3,
               "cube front centre, no highlight");
}

// The spark colour has only half as much green as red. Green can pass 200 here only if overlapping
// light and the hot core lift it, while red is already at its limit.
TEST_F(OffscreenRender, SparksAreBrightAndWhiteHotAtTheCore) {
    RenderFrame f = scene();
    Image img = draw(f);
    Rgb p = probe(img, f, {-1.7f, 1.2f, 2});
    EXPECT_EQ(p.r, 255);
    EXPECT_GT(p.g, 200) << "the core burns towards white";
    EXPECT_GT(p.lum(), 200);
}

TEST_F(OffscreenRender, NightSkyIsDarkBlue) {
    Image img = draw(scene());
    // Only the right half is averaged, because the sparks and their glow are up on the left.
    Rgb s = skyMean(img, W / 2, W);
    EXPECT_LT(s.lum(), 30);
    EXPECT_GT(s.b, s.r);
    EXPECT_GT(s.b, s.g);
    EXPECT_GE(s.b, 3) << "not plain black";
}

TEST_F(OffscreenRender, SkyGetsLighterTowardsTheHorizon) {
    RenderFrame f = rtest::frameFrom(W, H, kCamera, {-30, 0, 0});  // looking up a little
    Image img = draw(f);
    auto rowBlue = [&](int y) {
        int b = 0;
        for (int x = 0; x < W; ++x) b += img.at(x, y).b;
        return b / W;
    };
    // Row 0 is the bottom of the image, so with the camera tilted up, row 2 is the one nearer the
    // horizon.
    EXPECT_GT(rowBlue(2), rowBlue(H - 3));
}

TEST_F(OffscreenRender, StarsShineInTheNightSky) {
    RenderFrame f = rtest::frameFrom(W, H, kCamera, {-40, 0, 0});
    Image img = draw(f);
    int stars = 0;
    Rgb sky = skyMean(img, 0, W);
    // This counts bright pixels, not separate stars, so a star spread over three pixels counts
    // three times. The bar is relative to the mean sky, and the upper limit is 49152 / 50 = 983
    // pixels.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (img.at(x, y).lum() > sky.lum() + 40) ++stars;
    EXPECT_GE(stars, 2);
    EXPECT_LT(stars, W * H / 50) << "a few points, not a haze";
}

TEST_F(OffscreenRender, NoStarsInTheDaySky) {
    RenderFrame f = rtest::frameFrom(W, H, kCamera, {-40, 0, 0});
    f.nightSky = false;
    Image img = draw(f);
    Rgb top = img.at(W / 2, H - 1);
    EXPECT_GT(top.b, 170);
    EXPECT_GT(top.b, top.r + 40);
    int jump = 0;
    // Only neighbours in the same row are compared, since the sky's own gradient runs mainly up
    // the image, while a star would stand out sideways too.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x + 1 < W; ++x) jump = std::max(jump, std::abs(img.at(x, y).lum() - img.at(x + 1, y).lum()));
    EXPECT_LE(jump, 2) << "a smooth gradient, no points of light";
}

TEST_F(OffscreenRender, SkyHasNoStepAtTheHorizonByDayOrNight) {
    // Looking level at the bare sky: the rows a degree and a half above and below the
    // horizon differ by no more than the gradient does a little higher up.
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        RenderFrame f = rtest::frameFrom(W, H, {0, 0, 0});
        f.nightSky = night;
        Image img = draw(f);
        // The camera is at the origin, so a point 10 ahead and 10 * tan(angle) up is seen at just
        // that elevation; 1.5 degrees gives a height of about 0.26. Averaging the whole row evens
        // out single stars.
        auto rowAt = [&](float degrees) {
            int x = 0, y = 0;
            EXPECT_TRUE(rtest::toPixel(f, {0, 10 * std::tan(degrees * kDeg2Rad), 10}, x, y));
            int sum = 0;
            for (int i = 0; i < W; ++i) sum += img.at(i, y).lum();
            return double(sum) / W;
        };
        double above = rowAt(1.5f), below = rowAt(-1.5f), higher = rowAt(4.5f);
        // Both differences span three degrees, from -1.5 to 1.5 and from 1.5 to 4.5, so they can
        // be compared directly. The extra 2 allows for rounding and small noise.
        EXPECT_LE(std::abs(above - below), std::abs(higher - above) + 2) << above << " above, " << below << " below";
        if (!night) {
            EXPECT_GT(below, 150) << "the low haze stays light";
        }
    }
}

TEST_F(OffscreenRender, TheMoonShinesWhereTheNightLightComesFrom) {
    RenderFrame f = rtest::frameFrom(W, H, {0, 0, 0}, {-20, 0, 0});
    LightInfo moon;
    moon.direction = Vec3{0.2f, -0.35f, -0.9f}.normalized();  // from ahead, up and a little left
    moon.intensity = 0.45f;
    f.lights.push_back(moon);
    // The light travels along its direction, so the moon is seen the opposite way. Any distance
    // would do, because the camera stands at the origin and only the direction matters.
    const Vec3 at = -moon.direction * 10.0f;
    int x = 0, y = 0;
    ASSERT_TRUE(rtest::toPixel(f, at, x, y));
    // A patch 30 to 40 pixels right of the disc and 20 to 30 below it, far enough to miss the disc
    // yet close enough to catch a wide halo.
    auto sky = [&](const Image& img) { return rtest::meanRgb(img, x + 30, y - 30, x + 40, y - 20); };
    Image night = draw(f);
    EXPECT_GT(night.at(x, y).lum(), 220) << "a bright disc";
    EXPECT_GT(night.at(x + 1, y - 1).lum(), 200) << "a disc, not a point";
    EXPECT_LT(night.at(x + 8, y).lum(), 100) << "a small disc";
    EXPECT_LT(sky(night).lum(), 30) << "the night round it stays dark";
    RenderFrame moonless = f;
    moonless.lights.clear();
    EXPECT_LT(draw(moonless).at(x, y).lum(), 60) << "no light, no moon";
    // With no meshes in the frame, the light could show only as a moon, so by day the two frames
    // must match to the byte.
    f.nightSky = moonless.nightSky = false;
    EXPECT_TRUE(draw(f).rgba == draw(moonless).rgba) << "no moon by day";
}

TEST_F(OffscreenRender, StarsStayFixedInWorldDirections) {
    RenderFrame a = rtest::frameFrom(W, H, {0, 0, 0}, {-45, 0, 0});
    Image ia = draw(a);
    // The brightest star of the first view.
    int bx = 0, by = 0, best = -1;
    // The 8-pixel border keeps the chosen star off the image's edge. On a tie the first pixel
    // found wins, as the comparison is strict.
    for (int y = 8; y < H - 8; ++y)
        for (int x = 8; x < W - 8; ++x)
            if (ia.at(x, y).lum() > best) best = ia.at(x, y).lum(), bx = x, by = y;
    ASSERT_GT(best, 60);
    // Its world direction, then where a camera turned by 6 degrees sees it.
    Mat4 inv = (a.projection * a.view).inverse();
    // The half moves from the pixel's corner to its centre before scaling to -1..1: column 128
    // becomes 128.5 / 256 * 2 - 1, about 0.004. A depth of 1 is the far plane.
    Vec3 ndc{(float(bx) + 0.5f) / W * 2 - 1, (float(by) + 0.5f) / H * 2 - 1, 1};
    Vec3 far = inv.project(ndc);
    // Both cameras stand at the origin, so the unprojected point keeps its direction from either.
    // Neither frame changes its time, which keeps twinkling out of the comparison.
    RenderFrame b = rtest::frameFrom(W, H, {0, 0, 0}, {-45, 6, 0});
    Image ib = draw(b);
    int x = 0, y = 0;
    ASSERT_TRUE(rtest::toPixel(b, far, x, y));
    EXPECT_NE(x, bx) << "the view did turn";
    int found = 0;
    // The star seldom falls on a pixel centre again after the turn, so the neighbours are searched
    // too and 70 per cent of the brightness is enough: a star of 200 must still reach 140.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) found = std::max(found, ib.at(x + dx, y + dy).lum());
    EXPECT_GE(found, best * 7 / 10);
}

TEST_F(OffscreenRender, SkyIgnoresWhereTheCameraStands) {
    // The two cameras share a rotation and differ only in position, so any difference would mean
    // that the position leaks into the sky's directions.
    Image a = draw(rtest::frameFrom(W, H, {0, 0, 0}, {-30, 20, 0}));
    Image b = draw(rtest::frameFrom(W, H, {40, 7, -25}, {-30, 20, 0}));
    EXPECT_TRUE(a.rgba == b.rgba);
}

TEST_F(OffscreenRender, StarsTwinkleWithTime) {
    RenderFrame f = rtest::frameFrom(W, H, kCamera, {-40, 0, 0});
    Image a = draw(f);
    f.time += 1.7f;
    Image b = draw(f);
    EXPECT_FALSE(a.rgba == b.rgba);
}

TEST_F(OffscreenRender, SameFrameRendersBitIdentically) {
    RenderFrame f = scene();
    // The smoke adds an alpha batch to the additive sparks, so both blend paths are covered by the
    // comparison.
    f.particles.push_back(batch(BlendMode::Alpha, "smoke", {particle({0.8f, 0.8f, -1}, 1.5f, {0.8f, 0.8f, 0.8f, 0.7f})}));
    Image a = draw(f);
    Image b = draw(f);
    EXPECT_TRUE(a.rgba == b.rgba) << "twice on one renderer";
    auto other = rtest::offscreen(W, H);
    ASSERT_TRUE(other);
    Image c = rtest::draw(*other, f);
    EXPECT_TRUE(a.rgba == c.rgba) << "on a second renderer";
}

TEST_F(OffscreenRender, AlphaSmokeDarkensAndBrightens) {
    RenderFrame f = scene();
    Image base = draw(f);
    // One puff hangs just in front of the cube's face at z = -0.6, the other over empty sky on the
    // side away from the sparks, so each blends with a known background.
    Vec3 onCube{0, 0, -1}, onSky{1.8f, 1.2f, 2};
    f.particles.push_back(batch(BlendMode::Alpha, "", {particle(onCube, 0.8f, {0.05f, 0.05f, 0.05f, 0.9f})}));
    f.particles.push_back(batch(BlendMode::Alpha, "smoke", {particle(onSky, 1.0f, {1, 1, 1, 0.9f})}));
    Image smoky = draw(f);
    EXPECT_LT(probe(smoky, f, onCube).lum() + 60, probe(base, f, onCube).lum()) << "dark smoke over the cube";
    EXPECT_GT(probe(smoky, f, onSky).lum(), probe(base, f, onSky).lum() + 60) << "white smoke on the night sky";
}

TEST_F(OffscreenRender, SmokeNeverDimsSparks) {
    RenderFrame f = scene();
    Vec3 spark{-1.7f, 1.2f, 2};
    Image base = draw(f);
    // Dark smoke between the camera and the sparks: alpha batches draw first.
    f.particles.push_back(batch(BlendMode::Alpha, "", {particle({-1.2f, 0.8f, 0}, 1.0f, {0, 0, 0, 0.9f})}));
    Image smoky = draw(f);
    EXPECT_GE(probe(smoky, f, spark).lum(), probe(base, f, spark).lum() - 40);
}

TEST_F(OffscreenRender, SparksBehindTheCubeAreHidden) {
    RenderFrame f = scene();
    Image base = draw(f);
    // At z = 3 the small spark lies wholly within the cube's outline. Byte equality also shows
    // that hidden particles add nothing to the glow.
    f.particles.push_back(batch(BlendMode::Additive, "spark", {particle({0, 0, 3}, 0.5f, {1, 1, 1, 1})}));
    Image hidden = draw(f);
    EXPECT_TRUE(base.rgba == hidden.rgba);
}

TEST_F(OffscreenRender, ParticleAlphaScalesAdditiveLight) {
    rtest::glowOff(*renderer);
    // Returns the red that the particle adds, with the sky drawn first and subtracted; otherwise
    // the sky's share would stay the same at half alpha and spoil the ratio.
    auto lift = [&](float alpha) {
        RenderFrame f = rtest::frameFrom(W, H, kCamera);
        Image bg = draw(f);  // the dark night sky leaves room before the colour clips
        f.particles.push_back(batch(BlendMode::Additive, "", {particle({0, 0, 0}, 1, {0.4f, 0.4f, 0.4f, alpha})}));
        Image img = draw(f);
        // Off the white-hot centre, where the light is still under the tone curve's knee.
        return probe(img, f, {0.25f, 0, 0}).r - probe(bg, f, {0.25f, 0, 0}).r;
    };
    int full = lift(1), half = lift(0.5f);
    EXPECT_GT(full, 30);
    // Doubling the half value also doubles its rounding error, hence the tolerance of 3.
    EXPECT_NEAR(full, 2 * half, 3);
}

TEST_F(OffscreenRender, ParticleRotationTurnsTheTexture) {
    // The spark's glints lie along the quad's axes; a quarter of a right angle turns them.
    rtest::glowOff(*renderer);  // the glow of the big sprite's core would cover them
    auto glint = [&](float rotation) {
        RenderFrame f = rtest::frameFrom(W, H, kCamera);
        f.particles.push_back(batch(BlendMode::Additive, "spark", {particle({0, 0, 0}, 3, {0.5f, 0.5f, 0.5f, 1}, rotation)}));
        Image img = draw(f);
        // Both probes are 0.36 from the centre, as 0.255 * sqrt(2) = 0.3606, so the round falloff
        // cancels and only the glints are left in the difference. A turn of 45 degrees moves them
        // from the axis to the diagonal and flips the sign.
        int axis = probe(img, f, {0.36f, 0, 0}).lum();
        int diagonal = probe(img, f, {0.255f, 0.255f, 0}).lum();
        return axis - diagonal;
    };
    EXPECT_GT(glint(0), 5);
    EXPECT_LT(glint(kPi / 4), -5);
}

TEST_F(OffscreenRender, BackFacesOfClosedMeshesAreCulled) {
    RenderFrame f = rtest::frameFrom(W, H, {0, 0, 0});
    f.meshes.push_back(cubeAt({0, 0, 0}, {2, 2, 2}, {1, 0, 0, 1}));
    // Unlit, a drawn inner face would be full red, so a dark centre can't be put down to the frame
    // having no lights.
    f.meshes.back().lit = false;
    Image inside = draw(f);
    EXPECT_LT(inside.at(W / 2, H / 2).r, 40) << "from inside the cube only sky shows";
}

TEST_F(OffscreenRender, MirroredMeshesStillShowTheirOutside) {
    RenderFrame f = scene();
    Image plain = draw(f);
    // A negative x scale reverses the winding of the triangles. If culling ignored that, the outer
    // faces would be dropped and the inner ones shown.
    f.meshes[0].model = Mat4::trs({0, 0, 0}, Quat::identity(), {-1.2f, 1.2f, 1.2f});
    Image mirrored = draw(f);
    expectNear(probe(mirrored, f, {0, 0, -0.6f}), probe(plain, f, {0, 0, -0.6f}), 1, "mirrored cube");
}

TEST_F(OffscreenRender, FlatMeshesAreTwoSided) {
    rtest::glowOff(*renderer);
    // The camera stands on the +z side and turns round to face -z, opposite to the side from which
    // the texture test sees the quad.
    RenderFrame f = rtest::frameFrom(W, H, {0, 0, 4}, {0, 180, 0});  // behind the quad
    MeshDraw q;
    q.mesh = "quad";
    q.model = Mat4::trs({0, 0, 0}, Quat::identity(), {2, 2, 1});
    q.color = {1, 1, 0, 1};
    q.lit = false;
    f.meshes.push_back(q);
    Image img = draw(f);
    expectNear(img.at(W / 2, H / 2), expected({1, 1, 0, 1}), 1, "quad seen from behind");
}

TEST_F(OffscreenRender, TextureOffsetAndScaleMoveTheUvs) {
    // "stick": v 0.245..0.745 grey coating, burnt dark elsewhere; the quad's v grows upwards.
    auto quadWith = [&](Vec2 scale, Vec2 offset) {
        RenderFrame f = rtest::frameFrom(W, H, kCamera);
        MeshDraw q;
        q.mesh = "quad";
        q.model = Mat4::trs({0, 0, 0}, Quat::identity(), {1, 3, 1});
        q.texture = "stick";
        q.textureScale = scale;
        q.textureOffset = offset;
        q.lit = false;
        f.meshes.push_back(q);
        Image img = draw(f);
        // The quad is 3 high, so y = -1.25, 0 and 1.25 fall at v = 0.083, 0.5 and 0.917: one probe
        // in each band of the stick.
        return std::array<int, 3>{blockLum(img, f, {0, -1.25f, 0}), blockLum(img, f, {0, 0, 0}),
                                  blockLum(img, f, {0, 1.25f, 0})};
    };
    auto whole = quadWith({1, 1}, {0, 0});
    EXPECT_LT(whole[0], 40) << "burnt below the coating";
    EXPECT_GT(whole[1], 90) << "coated in the middle";
    EXPECT_LT(whole[2], 40) << "burnt above it";
    // The scale is applied before the offset: 0.083 * 0.5 + 0.245 = 0.287, and the top probe gives
    // 0.703, both within the coating. Adding the offset first would give 0.164, which is burnt.
    auto coated = quadWith({1, 0.5f}, {0, 0.245f});
    for (int l : coated) EXPECT_GT(l, 90) << "the window shows only coating";
    // The probes now read v = 0.79, 1.0 and 1.21. The last lies past the texture's edge, but it is
    // burnt whether it wraps to 0.21 or clamps to 1.
    auto burnt = quadWith({1, 0.5f}, {0, 0.75f});
    for (int l : burnt) EXPECT_LT(l, 40) << "the window shows only the burnt part";
}

TEST_F(OffscreenRender, PointAndSpotLightsFallOff) {
    auto ground = [&](LightInfo light) {
        RenderFrame f = rtest::frameFrom(W, H, {0, 1, -4}, {20, 0, 0});
        // With no ambient light, whatever brightness the ground shows comes from the light under
        // test.
        f.ambient = {0, 0, 0, 1};
        MeshDraw p;
        p.mesh = "plane";
        p.model = Mat4::trs({0, -1, 0}, Quat::identity(), {1, 1, 1});
        p.color = {0.8f, 0.8f, 0.8f, 1};
        f.meshes.push_back(p);
        f.lights.push_back(light);
        Image img = draw(f);
        // The first probe is 0.5 straight below the light; the second is sqrt(2.6 * 2.6 + 0.5 *
        // 0.5), about 2.65, away and so outside the range of 2.
        return std::pair{probe(img, f, {0, -1, 1}).lum(), probe(img, f, {2.6f, -1, 1}).lum()};
    };
    LightInfo point;
    point.type = LightInfo::Type::Point;
    point.position = {0, -0.5f, 1};
    point.range = 2;
    point.intensity = 1.5f;
    auto [near, far] = ground(point);
    EXPECT_GT(near, 120);
    EXPECT_LE(far, 2) << "beyond the range: no light";
    // Copying the point light keeps position, range and intensity equal, so only the cone's
    // direction decides whether the ground is lit.
    LightInfo spot = point;
    spot.type = LightInfo::Type::Spot;
    spot.direction = {0, -1, 0};
    EXPECT_GT(ground(spot).first, 120) << "spot shining down";
    spot.direction = {0, 1, 0};
    EXPECT_LE(ground(spot).first, 2) << "spot shining up";
}

TEST_F(OffscreenRender, UnknownNamesAreSkipped) {
    RenderFrame f = scene();
    Image base = draw(f);
    // This white cube stands between the camera and the green one, so drawing it with some
    // fallback mesh would change the image plainly.
    f.meshes.push_back(cubeAt({0, 0, -2}, {1, 1, 1}, {1, 1, 1, 1}));
    f.meshes.back().mesh = "no_such_mesh";
    f.meshes[0].texture = "no_such_texture";
    Image img = draw(f);
    EXPECT_TRUE(base.rgba == img.rgba) << "unknown mesh skipped, unknown texture drawn as plain colour";
}

TEST_F(OffscreenRender, ResizeChangesTheTarget) {
    // 120 by 90 has the same 4:3 shape as the fixture's size. The frame is built for the new size
    // as well, because its projection must agree with the target.
    renderer->resize(120, 90);
    RenderFrame f = rtest::frameFrom(120, 90, kCamera);
    f.nightSky = false;
    Image img = draw(f);
    EXPECT_EQ(img.w, 120);
    EXPECT_EQ(img.h, 90);
    EXPECT_GT(img.at(60, 89).b, 150);
}

TEST_F(OffscreenRender, ManyParticlesInOneBatch) {
    RenderFrame f = scene();
    std::vector<ParticleVertex> ps;
    for (int i = 0; i < 10000; ++i)
        ps.push_back(particle({float(i % 100) * 0.04f - 2, float(i / 100) * 0.03f - 1.5f, 1}, 0.05f, {0.5f, 0.3f, 1, 1}));
    f.particles.push_back(batch(BlendMode::Additive, "spark", ps));
    f.particles.push_back(batch(BlendMode::Alpha, "smoke", ps));
    Image img = draw(f);
    // The test asks only that 10000 particles in each blend mode get through a draw; it makes no
    // claim about the picture.
    EXPECT_EQ(img.w, W);
}

}  // namespace

namespace {

// In a fresh process (the display is kept once opened): EGL with no vendor library.
TEST(OffscreenContextDeathTest, NoEglGivesNullAndAReason) {
    // This style runs the test binary afresh for the child process, whereas a plain fork would
    // inherit any display that earlier tests had opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 means a null renderer together with a reason, 4 means either is lacking. The
    // reason is printed because the match is made on the child's stderr, and the variable is set
    // only in the child, so other tests keep their display.
    EXPECT_EXIT(
        {
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
            std::string err;
            auto r = backend::OffscreenContext::createOffscreenRenderer(32, 32, &err);
            std::fprintf(stderr, "%s\n", err.c_str());
            std::exit(r == nullptr && !err.empty() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "no EGL display");
}

}  // namespace
