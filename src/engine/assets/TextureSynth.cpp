#include "engine/assets/TextureSynth.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"

namespace eng::texsynth {
namespace {

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
    return hash32(x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu);
}

// The lattice index in [0, period): a mask for the usual power-of-two periods, one
// division otherwise (the noise is most of what a texture costs to make).
int wrapIndex(int i, int period) {
    if ((period & (period - 1)) == 0) return i & (period - 1);
    int r = i % period;
    return r < 0 ? r + period : r;
}

float smooth(float t) { return t * t * (3 - 2 * t); }

uint8_t toByte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

}  // namespace

float hashFloat(int x, int y, uint32_t seed) {
    return float(hash3(uint32_t(x), uint32_t(y), seed) >> 8) * (1.0f / 16777216.0f);
}

float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

float valueNoise(float x, float y, int px, int py, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = smooth(x - fx), ty = smooth(y - fy);
    int x0 = wrapIndex(ix, px), x1 = x0 + 1 == px ? 0 : x0 + 1;
    int y0 = wrapIndex(iy, py), y1 = y0 + 1 == py ? 0 : y0 + 1;
    float a = hashFloat(x0, y0, seed), b = hashFloat(x1, y0, seed);
    float c = hashFloat(x0, y1, seed), d = hashFloat(x1, y1, seed);
    return lerpf(lerpf(a, b, tx), lerpf(c, d, tx), ty);
}

float fbm(float u, float v, int freq, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u * float(freq), v * float(freq), freq, freq, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5f;
        freq *= 2;
    }
    return sum / norm;
}

Color mix(const Color& a, const Color& b, float t) { return lerp(a, b, clamp01(t)); }

namespace {

// Texels of one row: ss x ss samples each, averaged premultiplied so transparent
// samples do not darken edges.
void makeRow(TextureData& t, int y, int ss, const Shader& fn) {
    const int w = t.width, h = t.height;
    for (int x = 0; x < w; ++x) {
        Color acc{0, 0, 0, 0};
        for (int sy = 0; sy < ss; ++sy)
            for (int sx = 0; sx < ss; ++sx) {
                float u = (float(x) + (float(sx) + 0.5f) / float(ss)) / float(w);
                float v = (float(y) + (float(sy) + 0.5f) / float(ss)) / float(h);
                Color c = fn(u, v);
                acc = acc + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
            }
        float n = float(ss * ss);
        float a = acc.a / n;
        Color c = a > 0 ? Color{acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, a} : Color{1, 1, 1, 0};
        uint8_t* p = &t.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
        p[3] = toByte(c.a);
    }
}

#ifdef __EMSCRIPTEN__
constexpr int kMaxBands = 1;  // no threads in the page
#else
constexpr int kMaxBands = 4;
#endif

}  // namespace

TextureData makeTexture(std::string name, int w, int h, bool repeat, int ss, const Shader& fn) {
    TextureData t;
    t.name = std::move(name);
    t.width = w;
    t.height = h;
    t.repeat = repeat;
    t.rgba.resize(size_t(w) * size_t(h) * 4);
    auto rows = [&](int from, int to) {
        for (int y = from; y < to; ++y) makeRow(t, y, ss, fn);
    };
    // A large texture is made in bands side by side, since the first frame waits for
    // the ground. A texel depends on its own coordinates only: the bytes are the same.
    const size_t samples = size_t(w) * size_t(h) * size_t(ss) * size_t(ss);
    const int bands = int(std::clamp<size_t>(samples / (256 * 256), 1, kMaxBands));
    std::vector<std::thread> others;
    for (int b = 1; b < bands; ++b) others.emplace_back(rows, h * b / bands, h * (b + 1) / bands);
    rows(0, h / bands);
    for (std::thread& o : others) o.join();
    return t;
}

float radius(float u, float v) { return std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)); }

}  // namespace eng::texsynth
