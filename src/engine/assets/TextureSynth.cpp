#include "engine/assets/TextureSynth.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace eng::texsynth {
namespace {

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

int wrapIndex(int i, int period) { return ((i % period) + period) % period; }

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
    int x0 = wrapIndex(ix, px), x1 = wrapIndex(ix + 1, px);
    int y0 = wrapIndex(iy, py), y1 = wrapIndex(iy + 1, py);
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

TextureData makeTexture(std::string name, int w, int h, bool repeat, int ss, const Shader& fn) {
    TextureData t;
    t.name = std::move(name);
    t.width = w;
    t.height = h;
    t.repeat = repeat;
    t.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color acc{0, 0, 0, 0};
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    float u = (float(x) + (float(sx) + 0.5f) / float(ss)) / float(w);
                    float v = (float(y) + (float(sy) + 0.5f) / float(ss)) / float(h);
                    Color c = fn(u, v);
                    // Average premultiplied so transparent samples do not darken edges.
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
    return t;
}

float radius(float u, float v) { return std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)); }

}  // namespace eng::texsynth
