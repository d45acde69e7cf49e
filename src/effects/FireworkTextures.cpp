// The fireworks' own textures: tube paper, the firecracker's wrap, the fuse cord and
// the sparkler stick, registered with the engine's texture library by name.
#include "effects/FireworkTextures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/TextureLibrary.h"
#include "engine/assets/TextureSynth.h"
#include "engine/math/Mathf.h"

namespace {

using eng::Color;
using eng::clamp;
using eng::kPi;
using eng::TextureData;
using namespace eng::texsynth;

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
    return makeTexture(std::move(name), 256, 256, true, 3, [=](float u, float v) {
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
    return makeTexture("cracker_paper", 512, 128, true, 3, [](float u, float v) {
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
    return makeTexture("fuse", 64, 256, true, 2, [](float u, float v) {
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

TextureData stick() {
    // v runs along the stick; the coating spans v 0.245..0.745, so a window of half the
    // height sliding up from offset 0.245 to 0.74 burns it from the top down.
    return makeTexture("stick", 32, 256, true, 2, [](float u, float v) {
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

// A sparkler's spark as it bursts: a hot core with a few thin rays, each forking
// into two twigs part way out and fading towards its tips. White, so a particle's
// colour tints it; sprites turn at random, so one pattern reads as many.
TextureData sparkFork() {
    struct Ray {
        float ax, ay, bx, by;
    };
    std::vector<Ray> rays;
    const float turns[] = {0.1f, 1.45f, 2.5f, 3.7f, 4.95f};
    const float lengths[] = {0.46f, 0.38f, 0.44f, 0.34f, 0.42f};
    for (int k = 0; k < 5; ++k) {
        float a = turns[k], len = lengths[k];
        float fx = std::cos(a) * len * 0.5f, fy = std::sin(a) * len * 0.5f;
        rays.push_back({0, 0, std::cos(a) * len, std::sin(a) * len});
        for (float side : {-1.0f, 1.0f}) {
            float b = a + side * (0.45f + 0.12f * float(k % 3));
            float twig = len * (0.32f + 0.06f * float((k + 1) % 2));
            rays.push_back({fx, fy, fx + std::cos(b) * twig, fy + std::sin(b) * twig});
        }
    }
    return makeTexture("spark_fork", 128, 128, false, 3, [rays](float u, float v) {
        float px = u - 0.5f, py = v - 0.5f, r = radius(u, v);
        float line = 0;
        for (const Ray& s : rays) {
            float dx = s.bx - s.ax, dy = s.by - s.ay;
            float t = clamp(((px - s.ax) * dx + (py - s.ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            float ex = px - (s.ax + dx * t), ey = py - (s.ay + dy * t);
            // Thin and bright near the core, fading along the ray.
            float along = std::sqrt((s.ax + dx * t) * (s.ax + dx * t) + (s.ay + dy * t) * (s.ay + dy * t)) / 0.48f;
            float w = 0.007f;
            float fade = std::pow(clamp(1 - along, 0.0f, 1.0f), 1.2f);
            line = std::max(line, std::exp(-(ex * ex + ey * ey) / (w * w)) * fade);
        }
        float core = std::exp(-(r / 0.035f) * (r / 0.035f));
        float halo = 0.18f * std::exp(-(r / 0.12f) * (r / 0.12f));
        float a = clamp(core + halo + line, 0.0f, 1.0f) * smoothstep(0.5f, 0.44f, r);
        return Color{1, 1, 1, a};
    });
}

TextureData paperRed() {
    return paper("paper_red", {0.70f, 0.07f, 0.06f, 1}, {0.95f, 0.74f, 0.26f, 1}, {0.98f, 0.8f, 0.3f, 1}, 71);
}

TextureData paperBlue() {
    return paper("paper_blue", {0.07f, 0.18f, 0.60f, 1}, {0.86f, 0.87f, 0.92f, 1}, {0.98f, 0.8f, 0.3f, 1}, 73);
}

}  // namespace

void registerFireworkTextures() {
    eng::registerTexture("cracker_paper", crackerPaper);
    eng::registerTexture("fuse", fuse);
    eng::registerTexture("paper_blue", paperBlue);
    eng::registerTexture("paper_red", paperRed);
    eng::registerTexture("spark_fork", sparkFork);
    eng::registerTexture("stick", stick);
}
