/*
 * Draws the interface sprites in code and registers them with the engine's resources. Each builder
 * hands draw a function from a pixel position to a colour. Inside it, shapes are distances joined
 * with min, intersected with max and cut out with a negated distance; cover turns the result into
 * alpha and over stacks the layers from back to front. registerUiSprites runs all the builders
 * through makeUiSprites, once per process.
 */
#include "ui/UiSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"

namespace ui_sprites {

namespace {

// Shapes are signed distances in pixels (negative inside), drawn with a one-pixel
// soft edge, so every sprite is antialiased at its own size.
struct P {
    // In sprite pixels, with y growing downwards from the top row.
    float x, y;
};
float len(float x, float y) { return std::sqrt(x * x + y * y); }
float circle(P p, P c, float r) { return len(p.x - c.x, p.y - c.y) - r; }
// hw and hh are half sizes with the corners included, so r must not exceed either. The first term
// rounds the corners outside; the min term gives the depth inside. For frame's box (half size 31,
// r 16) the centre gives 0 - 15 - 16 = -31, and a point 31 to the right gives 16 + 0 - 16 = 0, on
// the edge.
float roundBox(P p, P c, float hw, float hh, float r) {
    float qx = std::fabs(p.x - c.x) - hw + r, qy = std::fabs(p.y - c.y) - hh + r;
    return len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float capsule(P p, P a, P b, float r) {
    float bx = b.x - a.x, by = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    // t is the nearest point along the segment, clamped to its ends, which makes the ends round. a
    // and b must differ, since their squared distance is the divisor.
    float t = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
    return len(px - bx * t, py - by * t) - r;
}
float ring(float d, float halfWidth) { return std::fabs(d) - halfWidth; }
// Distance to alpha: 1 at -0.5 or deeper, 0.5 on the edge, 0 from 0.5 outwards.
float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }
float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
/// Paints `top` over `under` (straight alpha).
Rgba over(Rgba under, Rgba top) {
    float a = top.a + under.a * (1 - top.a);
    // Both layers are clear here, and the mix below would divide by zero.
    if (a <= 0) return {};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}
Rgba grey(float v, float a) { return {v, v, v, a}; }

UiSprite draw(std::string_view name, int w, int h, const std::function<Rgba(P)>& f, SliceBorder border = {}) {
    UiSprite s{std::string(name), w, h, {}, border};
    s.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres keeps shapes symmetric: in a 64-pixel sprite, columns 31
            // and 32 sample 31.5 and 32.5, equally far from 32.
            Rgba c = f({x + 0.5f, y + 0.5f});
            uint8_t* px = &s.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Clamped before rounding, because a value outside 0 to 255 would wrap in the byte.
            px[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            px[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            px[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            px[3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
        }
    return s;
}

// A dark halo under white glyphs, so they read on the bright sky of a burst too.
Rgba glyph(float d) { return over(grey(0, 0.45f * cover(d - 2.5f) * (1 - cover(d))), grey(1, cover(d))); }

UiSprite frame() {
    // tinted by the image colour: a lighter rim round a flat face
    const P c{32, 32};
    return draw(kFrame, 64, 64, [&](P p) {
        float d = roundBox(p, c, 31, 31, 16);
        // The rim covers depths 1 to 4 inside the edge (2.5 plus or minus 1.5).
        float rim = cover(ring(d + 2.5f, 1.5f));
        Rgba face = grey(0.82f, cover(d));
        return over(face, grey(1, rim * cover(d)));
    }, {20, 20, 20, 20});
}

UiSprite button() {
    const P c{32, 32};
    return draw(kButton, 64, 64, [&](P p) {
        float d = roundBox(p, c, 31, 30, 18);
        float shade = 1.0f - 0.2f * smoothstep(8, 60, p.y);  // light from above
        Rgba body = grey(shade, cover(d));
        Rgba bottomEdge = grey(0.55f, cover(d) * smoothstep(54, 60, p.y));
        // Adding 3 to d shrinks the shape by 3 pixels, so the shine stays clear of the button's
        // edge; it fades out between y 6 and 22.
        Rgba shine = grey(1, 0.35f * cover(d + 3) * (1 - smoothstep(6, 22, p.y)));
        return over(over(body, bottomEdge), shine);
    }, {22, 22, 22, 22});
}

UiSprite roundButton() {
    const P c{48, 48};
    return draw(kRoundButton, 96, 96, [&](P p) {
        float d = circle(p, c, 46);
        float shade = 1.0f - 0.22f * smoothstep(10, 92, p.y);
        Rgba body = grey(shade, cover(d));
        Rgba rim = grey(1, 0.8f * cover(ring(d + 2, 1.2f)));
        return over(body, rim);
    });
}

UiSprite lock() {
    const P c{48, 48};
    const Rgba gold{0.98f, 0.78f, 0.3f, 1}, steel{0.88f, 0.9f, 0.95f, 1};
    return draw(kLock, 96, 96, [&](P p) {
        Rgba out = {0.05f, 0.04f, 0.1f, 0.72f * cover(circle(p, c, 46))};
        out = over(out, grey(1, 0.5f * cover(ring(circle(p, c, 44.5f), 1.2f))));
        // the shackle: an arch over the body
        float arch = ring(circle(p, {48, 40}, 13), 4);
        // Below y 40 the circle gives way to two straight legs centred on x 35 and 61, cut off at
        // y 52. The body starts at y 46 and is painted later, so it hides their ends.
        if (p.y > 40) arch = std::max(ring(std::fabs(p.x - 48) - 13, 4), p.y - 52);
        out = over(out, Rgba{steel.r, steel.g, steel.b, cover(arch)});
        float body = roundBox(p, {48, 62}, 21, 16, 5);
        float lit = 1.0f - 0.25f * smoothstep(48, 78, p.y);
        out = over(out, Rgba{gold.r * lit, gold.g * lit, gold.b * lit, cover(body)});
        float hole = std::min(circle(p, {48, 59}, 4.5f), roundBox(p, {48, 66}, 2, 6, 1));
        return over(out, Rgba{0.25f, 0.15f, 0.05f, cover(hole)});
    });
}

UiSprite arrow(std::string_view name, bool right) {
    return draw(name, 64, 64, [&](P p) {
        // The left arrow is the right one mirrored: its tip moves from x 42 to x 22.
        if (!right) p.x = 64 - p.x;
        float d = std::min(capsule(p, {24, 14}, {42, 32}, 5.5f), capsule(p, {42, 32}, {24, 50}, 5.5f));
        return glyph(d);
    });
}

UiSprite dim() {
    // a white disc whose edge fades over its outer third
    const P c{64, 64};
    return draw(kDim, 128, 128, [&](P p) {
        // r reaches 1 at 63.5 pixels, so the disc is fully clear by the middle of each side.
        float r = len(p.x - c.x, p.y - c.y) / 63.5f;
        return grey(1, 1 - smoothstep(0.62f, 1.0f, r));
    });
}

UiSprite dot(std::string_view name, float alpha) {
    return draw(name, 24, 24, [&](P p) { return grey(1, alpha * cover(circle(p, {12, 12}, 9))); });
}

UiSprite selected() {
    const P c{32, 32};
    const Rgba gold{1, 0.84f, 0.35f, 1};
    return draw(kSelected, 64, 64, [&](P p) {
        float d = roundBox(p, c, 29, 29, 14);
        // The glow fades both ways from the outline: 0.6 on it, about 0.22 at 2.5 pixels, and
        // almost nothing at the centre, so what lies beneath shows through.
        float glow = std::exp(-std::fabs(d) / 2.5f) * 0.6f;
        Rgba out{gold.r, gold.g, gold.b, glow};
        return over(out, Rgba{gold.r, gold.g, gold.b, cover(ring(d, 2))});
    }, {24, 24, 24, 24});
}

UiSprite finger() {
    // a right hand pointing up and a little left
    return draw(kFinger, 128, 128, [&](P p) {
        // turn the hand 12 degrees about the palm, as a hand leans when it points
        const float a = -0.21f, cx = 64, cy = 84;
        float dx = p.x - cx, dy = p.y - cy;
        // and draw it a little smaller than the sprite, so its outline and shadow fit
        const float k = 1 / 0.86f;
        // Maps the pixel back into the hand's own coordinates, so the scale is inverted: one pixel
        // spans about 1.16 units and the hand comes out smaller. Subtracting 4 from the sampled y
        // moves the drawn hand down by a little over 3 pixels.
        P q{cx + k * (dx * std::cos(a) - dy * std::sin(a)), cy - 4 + k * (dx * std::sin(a) + dy * std::cos(a))};
        float index = capsule(q, {52, 14}, {52, 70}, 11);
        float curled = std::min({capsule(q, {62, 64}, {78, 64}, 10), capsule(q, {64, 80}, {84, 80}, 10),
                                 capsule(q, {64, 95}, {82, 95}, 9)});
        float palm = roundBox(q, {64, 92}, 22, 24, 12);
        float thumb = capsule(q, {48, 104}, {34, 82}, 9.5f);
        float cuff = roundBox(q, {64, 120}, 21, 7, 3);
        float hand = std::min({index, curled, palm, thumb});
        // The cuff joins only the outline and shadow; it stays out of hand because it has its own
        // colour.
        float all = std::min(hand, cuff);
        // Shadow and outline are the whole silhouette grown by 4.5 and 2.2 units. The fills
        // painted next cover all but their outer rims.
        Rgba out = over(grey(0, 0.3f * cover(all - 4.5f)), grey(0.15f, cover(all - 2.2f)));
        float shade = 1.0f - 0.1f * smoothstep(20, 120, q.y) - 0.08f * smoothstep(44, 90, q.x);
        out = over(out, Rgba{1.0f * shade, 0.88f * shade, 0.74f * shade, cover(hand)});
        // creases between the curled fingers, and the nail
        float creases = std::min(capsule(q, {70, 72}, {86, 72}, 0.9f), capsule(q, {70, 88}, {85, 88}, 0.9f));
        out = over(out, Rgba{0.6f, 0.42f, 0.32f, 0.85f * cover(creases)});
        out = over(out, Rgba{1, 0.8f, 0.78f, 0.9f * cover(roundBox(q, {52, 15}, 6, 7, 4.5f))});
        return over(out, Rgba{0.3f, 0.55f, 0.95f, cover(cuff)});
    });
}

UiSprite iconBack() {
    return draw(kIconBack, 64, 64, [](P p) {
        float head = std::min(capsule(p, {13, 32}, {28, 17}, 4), capsule(p, {13, 32}, {28, 47}, 4));
        return glyph(std::min(head, capsule(p, {13, 32}, {51, 32}, 4)));
    });
}

UiSprite iconSun() {
    return draw(kIconSun, 64, 64, [](P p) {
        float d = circle(p, {32, 32}, 11);
        for (int i = 0; i < 8; ++i) {
            // Steps of an eighth of a turn. Each ray begins 14 pixels from the centre once its
            // round end is counted, 3 clear of the disc.
            float t = float(i) * 0.785398f;
            float c = std::cos(t), s = std::sin(t);
            d = std::min(d, capsule(p, {32 + 17 * c, 32 + 17 * s}, {32 + 25 * c, 32 + 25 * s}, 3));
        }
        return glyph(d);
    });
}

UiSprite iconMoon() {
    return draw(kIconMoon, 64, 64, [](P p) {
        // The negated circle cuts a bite out of the first. At (32, 32) the bite is about 5.4 deep,
        // so max gives 5.4 and the point is empty.
        float d = std::max(circle(p, {32, 32}, 22), -circle(p, {43, 24}, 19));
        return glyph(d);
    });
}

UiSprite iconOrbit() {
    // a firework (a small rocket) with the camera's path round it
    return draw(kIconOrbit, 64, 64, [](P p) {
        float ex = (p.x - 32) / 27, ey = (p.y - 36) / 10;
        // Scaling by the short half-axis gives true pixels only at the top and bottom. Along x,
        // 2.7 pixels count as 1, so the path looks thicker at the sides.
        float ellipse = (len(ex, ey) - 1) * 10;
        float path = ring(ellipse, 2.2f);
        if (p.y < 36 && std::fabs(p.x - 32) < 9) path = 1e3f;  // the path goes behind the rocket
        float rocket = std::min(roundBox(p, {32, 30}, 5, 14, 2), capsule(p, {32, 12}, {32, 15}, 4));
        float head = std::min(capsule(p, {56, 36}, {50, 30}, 2.5f), capsule(p, {56, 36}, {60, 29}, 2.5f));
        return glyph(std::min({path, rocket, head}));
    });
}

UiSprite iconView() {
    // an eye: the distant spectator's view
    return draw(kIconView, 64, 64, [](P p) {
        // The overlap of two circles with centres 36 apart makes a lens 48 wide and 24 high.
        float lid = std::max(circle(p, {32, 50}, 30), circle(p, {32, 14}, 30));
        float outline = ring(lid, 2.5f);
        float iris = ring(circle(p, {32, 32}, 9), 2.5f);
        float pupil = circle(p, {32, 32}, 4);
        return glyph(std::min({outline, iris, pupil}));
    });
}

UiSprite iconLayout() {
    // a dashed outline of a piece with a plus: place a copy
    return draw(kIconLayout, 64, 64, [](P p) {
        float box = ring(roundBox(p, {28, 36}, 17, 17, 4), 2.2f);
        float along = (p.x + p.y) / 7.0f;
        // Diagonal dashes repeat every 14 pixels of x + y, with the last 5.25 as the gap. A
        // distance of 1 removes the white there but keeps glyph's dark halo.
        if (std::fmod(along, 2.0f) > 1.25f) box = std::max(box, 1.0f);
        float plus = std::min(capsule(p, {48, 10}, {48, 26}, 3), capsule(p, {40, 18}, {56, 18}, 3));
        return glyph(std::min(box, plus));
    });
}

UiSprite iconSettings() {
    return draw(kIconSettings, 64, 64, [](P p) {
        float r = len(p.x - 32, p.y - 32), t = std::atan2(p.y - 32, p.x - 32);
        // cos(8 * t) peaks eight times a turn, giving eight teeth between radius 17 and 22 with
        // sloped sides.
        float teeth = 17 + 5 * smoothstep(-0.3f, 0.3f, std::cos(8 * t));
        // The second term cuts the hole of radius 8.
        float gear = std::max(r - teeth, -(r - 8));
        return glyph(gear);
    });
}

}  // namespace

// Every call draws the whole set afresh. A new builder must be listed here to be registered.
std::vector<UiSprite> makeUiSprites() {
    return {frame(),
            button(),
            roundButton(),
            lock(),
            arrow(kArrowLeft, false),
            arrow(kArrowRight, true),
            dim(),
            dot(kDotOn, 1),
            dot(kDotOff, 0.45f),
            selected(),
            finger(),
            iconBack(),
            iconSun(),
            iconMoon(),
            iconOrbit(),
            iconView(),
            iconLayout(),
            iconSettings()};
}

void registerUiSprites() {
    static std::once_flag once;
    // Later calls do nothing. A sprite that fails to register is logged and the loop goes on, with
    // no second try.
    std::call_once(once, [] {
        for (UiSprite& s : makeUiSprites()) {
            std::string err;
            // The border is passed as left, bottom, right, top.
            const eng::SpriteBorder b{s.border.left, s.border.bottom, s.border.right, s.border.top};
            // The pixels are moved out of s; its name stays usable for the warning.
            if (!eng::Resources::registerSprite(s.name, s.width, s.height, std::move(s.rgba), b, &err))
                eng::warning("UI sprite " + s.name + ": " + err);
        }
    });
}

}  // namespace ui_sprites
