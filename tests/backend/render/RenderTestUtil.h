// Helpers of the render tests: a camera, an offscreen renderer, pixel probes.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/egl/OffscreenContext.h"
#include "engine/math/Mat4.h"
#include "engine/render/Quality.h"
#include "engine/render/RenderFrame.h"

namespace rtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    int lum() const { return (r * 3 + g * 6 + b) / 10; }
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    /// x from the left, y from the bottom (the screen convention).
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

/// A frame with the camera at `pos` turned by Euler `euler` degrees, 60 degree field of view.
inline eng::RenderFrame frameFrom(int w, int h, eng::Vec3 pos, eng::Vec3 euler = {}) {
    eng::RenderFrame f;
    f.width = w;
    f.height = h;
    f.cameraPosition = pos;
    f.view = eng::Mat4::trs(pos, eng::Quat::euler(euler), {1, 1, 1}).inverse();
    f.projection = eng::Mat4::perspective(60, float(w) / float(h), 0.1f, 200);
    return f;
}

/// Screen pixel (origin bottom-left) of a world point.
inline bool toPixel(const eng::RenderFrame& f, eng::Vec3 p, int& x, int& y) {
    float w = 0;
    eng::Vec3 ndc = (f.projection * f.view).project(p, &w);
    if (w <= 0) return false;
    x = int((ndc.x * 0.5f + 0.5f) * float(f.width));
    y = int((ndc.y * 0.5f + 0.5f) * float(f.height));
    return x >= 0 && y >= 0 && x < f.width && y < f.height;
}

inline std::unique_ptr<backend::Renderer> offscreen(int w, int h) {
    std::string err;
    auto r = backend::OffscreenContext::createOffscreenRenderer(w, h, &err);
    EXPECT_TRUE(r) << "offscreen renderer: " << err;
    return r;
}

inline Image draw(backend::Renderer& r, const eng::RenderFrame& f) {
    Image img;
    r.render(f);
    EXPECT_TRUE(r.readPixels(img.rgba, img.w, img.h));
    return img;
}

/// Mean colour of the pixels x0..x1, y0..y1 (inclusive, origin bottom-left).
inline Rgb meanRgb(const Image& img, int x0, int y0, int x1, int y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Rgb p = img.at(x, y);
            r += p.r, g += p.g, b += p.b, ++n;
        }
    return {int(r / n), int(g / n), int(b / n)};
}

/// A patch of matt ground at y = 0 in colour c: the stage's plane scaled to a 4 m tile.
inline eng::MeshDraw groundTile(eng::Color c) {
    eng::MeshDraw g;
    g.mesh = "plane";
    g.model = eng::Mat4::trs({0, 0, 0}, eng::Quat::identity(), {4, 1, 4});
    g.color = c;
    g.specular = 0;
    return g;
}

/// The tests' renderer setting (high, 4x MSAA) without the glow, for probes of exact
/// colours that light spreading from elsewhere in the frame would blur.
inline void glowOff(backend::Renderer& r) {
    eng::QualitySettings q = eng::qualitySettings(eng::Quality::High);
    q.bloomLevels = 0;
    r.setQuality(q);
}

/// A test with its own offscreen renderer of w x h pixels; never asks a display server.
template <int W, int H>
class OffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        renderer = offscreen(W, H);
        ASSERT_TRUE(renderer);
    }
    Image draw(const eng::RenderFrame& f) { return rtest::draw(*renderer, f); }
    std::unique_ptr<backend::Renderer> renderer;
};

}  // namespace rtest
