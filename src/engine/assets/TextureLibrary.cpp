// Generates the procedural textures. Everything is a function of (u, v) built from an
// integer hash, value noise on a lattice that wraps (so tileable textures tile by
// construction) and a few shape functions; shapes with hard edges are supersampled.
#include "engine/assets/TextureLibrary.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Mathf.h"

namespace eng {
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

float hashFloat(int x, int y, uint32_t seed) {
    return float(hash3(uint32_t(x), uint32_t(y), seed) >> 8) * (1.0f / 16777216.0f);
}

int wrapIndex(int i, int period) { return ((i % period) + period) % period; }

float smooth(float t) { return t * t * (3 - 2 * t); }

float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

/// Value noise in [0, 1] at (x, y) lattice units, wrapping every (px, py) cells.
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

/// Fractal noise in [0, 1], tileable over u, v in [0, 1]: `freq` cells at the first
/// octave, doubling per octave.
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

uint8_t toByte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

using Shader = std::function<Color(float u, float v)>;

/// Evaluates `fn` at texel centres, averaging ss x ss samples per texel.
TextureData make(std::string name, int w, int h, bool repeat, int ss, const Shader& fn) {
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

TextureData spark() {
    return make("spark", 64, 64, false, 2, [](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f, r = radius(u, v);
        float core = std::exp(-(r / 0.07f) * (r / 0.07f));
        float halo = 0.4f * std::exp(-(r / 0.2f) * (r / 0.2f));
        float glint = 0.3f * (std::exp(-std::fabs(dx) / 0.012f) * std::exp(-std::fabs(dy) / 0.16f) +
                              std::exp(-std::fabs(dy) / 0.012f) * std::exp(-std::fabs(dx) / 0.16f));
        float a = clamp01(core + halo + glint) * smoothstep(0.5f, 0.38f, r);
        return Color{1, 1, 1, a};
    });
}

TextureData smoke() {
    return make("smoke", 128, 128, false, 1, [](float u, float v) {
        float r = radius(u, v);
        float n = fbm(u, v, 4, 5, 11);
        // Puffs: the noise bends the silhouette and hollows the body a little.
        float body = smoothstep(0.5f, 0.12f, r + (0.5f - n) * 0.22f);
        float a = smoothstep(0.02f, 0.8f, body * (0.55f + 0.7f * n)) * smoothstep(0.5f, 0.44f, r);
        float shade = 0.82f + 0.18f * n + (v - 0.5f) * 0.12f;
        return Color{shade, shade, shade, a * 0.9f};
    });
}

TextureData glow() {
    return make("glow", 128, 128, false, 1, [](float u, float v) {
        float r = radius(u, v) / 0.5f;
        float a = std::pow(clamp01(1 - r), 2.2f) * 0.85f + 0.15f * std::exp(-r * r * 18.0f);
        return Color{1, 1, 1, clamp01(a) * smoothstep(1.0f, 0.9f, r)};
    });
}

/// Signed distance to a five-pointed star of outer radius r (inside < 0).
float starDistance(float px, float py, float r, float rf) {
    const float k1x = 0.809016994f, k1y = -0.587785252f;
    const float k2x = -k1x, k2y = k1y;
    px = std::fabs(px);
    float d1 = std::max(k1x * px + k1y * py, 0.0f);
    px -= 2 * d1 * k1x;
    py -= 2 * d1 * k1y;
    float d2 = std::max(k2x * px + k2y * py, 0.0f);
    px -= 2 * d2 * k2x;
    py -= 2 * d2 * k2y;
    px = std::fabs(px);
    py -= r;
    float bax = rf * -k1y, bay = rf * k1x - 1;
    float h = clamp((px * bax + py * bay) / (bax * bax + bay * bay), 0.0f, r);
    float ex = px - bax * h, ey = py - bay * h;
    float s = (py * bax - px * bay) >= 0 ? 1.0f : -1.0f;
    return std::sqrt(ex * ex + ey * ey) * s;
}

TextureData paper(std::string name, Color base, Color band, Color starColor, uint32_t seed) {
    return make(std::move(name), 256, 256, true, 3, [=](float u, float v) {
        float fibre = fbm(u, v, 16, 3, seed) - 0.5f;
        float grain = hashFloat(int(u * 512), int(v * 512), seed + 7) - 0.5f;
        Color c = base * (1.0f + fibre * 0.18f + grain * 0.05f);
        // Halftone dots of the print, 32 round the tube.
        float hu = u * 32 - std::floor(u * 32) - 0.5f, hv = v * 32 - std::floor(v * 32) - 0.5f;
        if (hu * hu + hv * hv < 0.06f) c = c * 0.88f;
        Color metal = band * (0.9f + 0.2f * fbm(u, v * 0.25f, 8, 2, seed + 3));
        auto inBand = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
        // Wide bands near both ends with a dark print line on each edge, and pinstripes.
        for (float lo : {0.07f, 0.83f}) {
            float hi = lo + 0.10f;
            if (inBand(v, lo - 0.012f, hi + 0.012f)) c = c * 0.45f;
            if (inBand(v, lo, hi)) c = metal;
        }
        for (float s : {0.22f, 0.78f})
            if (std::fabs(v - s) < 0.006f) c = metal;
        // A printed row of stars round the middle, six per turn.
        float cell = u * 6 - std::floor(u * 6) - 0.5f;
        float d = starDistance(cell / 6.0f, v - 0.5f, 0.06f, 0.45f);
        if (d < 0.006f) c = c * 0.5f;
        if (d < 0) c = starColor * (0.92f + 0.16f * fibre);
        c.a = 1;
        return c;
    });
}

TextureData crackerPaper() {
    // Eight columns across u, each a whole turn of the wrap: column 0 the fresh red
    // print, column 1 the same print charred; the rest repeat the fresh one. A window
    // of one column (textureScale.x = 0.125) shifted by 0.125 chars the cracker.
    return make("cracker_paper", 512, 128, true, 3, [](float u, float v) {
        int column = std::min(7, int(u * 8));
        float lu = u * 8 - float(column);
        float fibre = fbm(lu, v, 8, 3, 91) - 0.5f;
        Color c = Color{0.74f, 0.08f, 0.06f, 1} * (1.0f + fibre * 0.2f);
        if (std::fabs(v - 0.5f) < 0.16f) c = Color{0.96f, 0.84f, 0.36f, 1} * (0.92f + fibre * 0.2f);  // label
        if (std::fabs(v - 0.5f) < 0.05f && std::fmod(lu * 12, 1.0f) < 0.5f) c = c * 0.35f;        // print
        if (column == 1) {
            float soot = fbm(lu, v, 16, 3, 93);
            Color ash{0.05f, 0.04f, 0.035f, 1};
            c = mix(c * 0.25f, ash, 0.55f + 0.45f * soot);
            if (hashFloat(int(lu * 256), int(v * 128), 97) > 0.985f) c = Color{0.85f, 0.32f, 0.08f, 1};  // embers
        }
        c.a = 1;
        return c;
    });
}

TextureData fuse() {
    return make("fuse", 64, 256, true, 2, [](float u, float v) {
        // Three strands twisted into a helix: constant along u * 3 + v * 16.
        float phase = u * 3 + v * 16;
        float s = phase - std::floor(phase);
        float strand = std::pow(std::sin(kPi * s), 0.7f);
        float fibre = fbm(u, v, 8, 3, 21);
        float thread = 0.5f + 0.5f * std::sin((u * 24 - v * 96) * 2 * kPi);
        Color cord{0.30f, 0.40f, 0.16f, 1};
        Color c = cord * (0.35f + 0.75f * strand) * (0.85f + 0.3f * fibre) * (0.9f + 0.1f * thread);
        c.a = 1;
        return c;
    });
}

TextureData ground() {
    return make("ground", 512, 512, true, 1, [](float u, float v) {
        float patches = fbm(u, v, 4, 4, 31);
        float blades = fbm(u, v, 64, 2, 37);
        float speck = hashFloat(int(u * 512), int(v * 512), 41);
        Color grass{0.07f, 0.14f, 0.05f, 1}, dirt{0.15f, 0.11f, 0.07f, 1};
        Color c = mix(grass, dirt, smoothstep(0.42f, 0.62f, patches));
        c = c * (0.7f + 0.6f * blades);
        if (speck > 0.985f) c = c * 1.6f;       // pebbles and lit blade tips
        else if (speck < 0.02f) c = c * 0.5f;   // holes
        c.a = 1;
        return c;
    });
}

TextureData scorch() {
    return make("scorch", 256, 256, false, 2, [](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f, r = radius(u, v);
        float angle = std::atan2(dy, dx) / (2 * kPi) + 0.5f;  // 0..1 round the centre
        // A ragged rim: slow lobes, sharper notches, and noise that also bites holes.
        float lobes = valueNoise(angle * 9, 0.5f, 9, 1, 51) * 0.13f + valueNoise(angle * 37, 0.5f, 37, 1, 53) * 0.05f;
        float bite = fbm(u, v, 8, 4, 57);
        float edge = 0.24f + lobes + (bite - 0.5f) * 0.16f;
        float streaks = valueNoise(angle * 64, r * 6, 64, 64, 59);
        float core = smoothstep(edge + 0.015f, edge - 0.025f, r);
        float a = core * (0.78f + 0.22f * streaks) * (1 - 0.25f * smoothstep(0.35f, 0.0f, r) * bite);
        // Soot flung out along the streaks past the rim.
        float spray = smoothstep(edge + 0.12f, edge, r) * smoothstep(0.55f, 0.8f, streaks) * 0.5f;
        a = std::max(a, spray) * smoothstep(0.5f, 0.46f, r);
        float t = clamp01(r / std::max(edge, 0.05f));
        Color c = mix(Color{0.015f, 0.013f, 0.012f, 1}, Color{0.13f, 0.09f, 0.06f, 1}, t * t);
        c.a = clamp01(a);
        return c;
    });
}

TextureData stick() {
    // v runs along the stick; the coating spans v 0.245..0.745, so a window of half the
    // height sliding up from offset 0.245 to 0.74 burns it from the top down.
    return make("stick", 32, 256, true, 2, [](float u, float v) {
        float lumps = fbm(u, v, 16, 3, 61);
        float fleck = hashFloat(int(u * 32), int(v * 256), 67);
        if (v >= 0.245f && v < 0.745f) {
            Color coat{0.56f, 0.56f, 0.58f, 1};
            Color c = coat * (0.75f + 0.5f * lumps);
            if (fleck > 0.97f) c = Color{0.92f, 0.92f, 0.95f, 1};  // metal glitter
            c = c * (1 - 0.45f * smoothstep(0.72f, 0.745f, v));    // singed near the flame
            c.a = 1;
            return c;
        }
        Color burnt{0.08f, 0.07f, 0.06f, 1};
        Color c = burnt * (0.7f + 0.6f * lumps);
        if (fleck > 0.96f) c = Color{0.3f, 0.29f, 0.28f, 1};  // ash flecks
        c.a = 1;
        return c;
    });
}

struct Entry {
    const char* name;
    TextureData (*make)();
};

// Sorted by name. Each texture is made on its first lookup only: tests and tools that
// need one texture do not pay for all of them.
const Entry kEntries[] = {
    {"cracker_paper", crackerPaper},
    {"fuse", fuse},
    {"glow", glow},
    {"ground", ground},
    {"paper_blue", [] { return paper("paper_blue", {0.07f, 0.18f, 0.60f, 1}, {0.86f, 0.87f, 0.92f, 1}, {0.98f, 0.8f, 0.3f, 1}, 73); }},
    {"paper_red", [] { return paper("paper_red", {0.70f, 0.07f, 0.06f, 1}, {0.95f, 0.74f, 0.26f, 1}, {0.98f, 0.8f, 0.3f, 1}, 71); }},
    {"scorch", scorch},
    {"smoke", smoke},
    {"spark", spark},
    {"stick", stick},
};

}  // namespace

const TextureData* findTexture(std::string_view name) {
    static std::map<std::string, std::unique_ptr<TextureData>, std::less<>> made;
    if (auto it = made.find(name); it != made.end()) return it->second.get();
    for (const Entry& e : kEntries)
        if (name == e.name) return made.emplace(e.name, std::make_unique<TextureData>(e.make())).first->second.get();
    return nullptr;
}

std::vector<std::string> textureNames() {
    std::vector<std::string> out;
    for (const Entry& e : kEntries) out.push_back(e.name);
    return out;
}

}  // namespace eng
