// The stage's ground as the renderer draws it: a coloured burst light tints it evenly
// instead of picking out patches of one hue, and by itself it is nearly grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RenderTestUtil.h"

using namespace eng;

namespace {

constexpr int W = 256, H = 192;

struct Chroma {
    double saturation = 0;  // mean (max - min) / max of the pixels
    double hueSpread = 0;   // standard deviation of the red and green shares of r + g + b
    int pixels = 0;
};

class GroundLook : public rtest::OffscreenTest<W, H> {
protected:
    // Ground tiled as on the stage (a 4 m tile), seen from head height, lit from above.
    Chroma groundUnder(Color light) {
        RenderFrame f = rtest::frameFrom(W, H, {0, 2, -5}, {30, 0, 0});
        f.ambient = {0.01f, 0.01f, 0.01f, 1};
        MeshDraw g = rtest::groundTile({1, 1, 1, 1});
        g.texture = "ground";
        g.textureScale = {10, 10};
        g.specular = 0.03f;
        f.meshes.push_back(g);
        LightInfo l;
        l.type = LightInfo::Type::Point;
        l.position = {0, 3, 0};
        l.range = 14;
        l.color = light;
        l.intensity = 6;
        f.lights.push_back(l);
        rtest::Image img = draw(f);
        // The middle of the lit pool, where every pixel is well above the quantisation.
        Chroma c;
        double sr = 0, sg = 0, sr2 = 0, sg2 = 0;
        for (int y = H / 8; y < H / 2; ++y)
            for (int x = W / 4; x < 3 * W / 4; ++x) {
                rtest::Rgb p = img.at(x, y);
                int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
                if (hi < 24) continue;
                double sum = p.r + p.g + p.b, r = p.r / sum, gr = p.g / sum;
                c.saturation += double(hi - lo) / hi;
                sr += r, sg += gr, sr2 += r * r, sg2 += gr * gr;
                ++c.pixels;
            }
        if (c.pixels == 0) return c;
        double n = c.pixels;
        c.saturation /= n;
        c.hueSpread = std::sqrt(std::max(0.0, sr2 / n - (sr / n) * (sr / n)) + std::max(0.0, sg2 / n - (sg / n) * (sg / n)));
        return c;
    }
};

TEST_F(GroundLook, StaysNeutralAndEvenUnderColouredLight) {
    Chroma white = groundUnder({1, 1, 1, 1});
    ASSERT_GT(white.pixels, W * H / 8) << "the light pool covers the probed region";
    EXPECT_LT(white.saturation, 0.2) << "nearly grey under white light";
    EXPECT_LT(white.hueSpread, 0.025) << "no coloured patches under white light";
    for (Color burst : {Color{1, 0.3f, 0.1f, 1}, Color{0.15f, 1, 0.25f, 1}, Color{0.3f, 0.35f, 1, 1}}) {
        Chroma c = groundUnder(burst);
        ASSERT_GT(c.pixels, W * H / 16);
        EXPECT_LT(c.hueSpread, 0.025) << "one even tint under (" << burst.r << ", " << burst.g << ", " << burst.b << ")";
    }
}

}  // namespace
