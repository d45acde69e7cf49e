// The engine's own textures, and the registry that holds the game's next to them.
// Everything is a function of (u, v) built with TextureSynth.h.
#include "engine/assets/TextureLibrary.h"

#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "engine/assets/TextureSynth.h"
#include "engine/math/Mathf.h"

namespace eng {
namespace {

using namespace texsynth;

TextureData spark() {
    return makeTexture("spark", 64, 64, false, 2, [](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f, r = radius(u, v);
        float core = std::exp(-(r / 0.07f) * (r / 0.07f));
        float halo = 0.4f * std::exp(-(r / 0.2f) * (r / 0.2f));
        float glint = 0.3f * (std::exp(-std::fabs(dx) / 0.012f) * std::exp(-std::fabs(dy) / 0.16f) +
                              std::exp(-std::fabs(dy) / 0.012f) * std::exp(-std::fabs(dx) / 0.16f));
        float a = clamp01(core + halo + glint) * smoothstep(0.5f, 0.38f, r);
        return Color{1, 1, 1, a};
    });
}

// A micro-flash: a hard white point with four short rays; the renderer flickers it.
TextureData crackle() {
    return makeTexture("crackle", 64, 64, false, 2, [](float u, float v) {
        float dx = std::fabs(u - 0.5f), dy = std::fabs(v - 0.5f), r = radius(u, v);
        float core = std::exp(-(r / 0.05f) * (r / 0.05f));
        float halo = 0.25f * std::exp(-(r / 0.14f) * (r / 0.14f));
        float rays = 0.45f * (std::exp(-dx / 0.01f) * std::exp(-dy / 0.09f) + std::exp(-dy / 0.01f) * std::exp(-dx / 0.09f));
        return Color{1, 1, 1, clamp01(core + halo + rays) * smoothstep(0.5f, 0.36f, r)};
    });
}

TextureData smoke() {
    return makeTexture("smoke", 128, 128, false, 1, [](float u, float v) {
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
    return makeTexture("glow", 128, 128, false, 1, [](float u, float v) {
        float r = radius(u, v) / 0.5f;
        float a = std::pow(clamp01(1 - r), 2.2f) * 0.85f + 0.15f * std::exp(-r * r * 18.0f);
        return Color{1, 1, 1, clamp01(a) * smoothstep(1.0f, 0.9f, r)};
    });
}

TextureData ground() {
    // Packed earth with sparse short grass, nearly grey: a coloured light then tints it
    // evenly instead of picking out patches of one hue. The detail is fine and the
    // broad variation only in brightness, so no blotch or seam reads when it tiles.
    return makeTexture("ground", 512, 512, true, 1, [](float u, float v) {
        float broad = fbm(u, v, 4, 3, 31);
        float grain = fbm(u, v, 128, 2, 37);
        float tufts = fbm(u, v, 32, 3, 43);
        float speck = hashFloat(int(u * 512), int(v * 512), 41);
        Color earth{0.155f, 0.145f, 0.13f, 1}, grass{0.125f, 0.135f, 0.112f, 1};
        Color c = mix(earth, grass, smoothstep(0.52f, 0.66f, tufts) * (0.6f + 0.4f * grain));
        c = c * ((0.9f + 0.2f * broad) * (0.78f + 0.44f * grain));
        if (speck > 0.992f) c = c * 1.45f;      // pebbles
        else if (speck < 0.015f) c = c * 0.55f;  // holes
        c.a = 1;
        return c;
    });
}

TextureData scorch() {
    return makeTexture("scorch", 256, 256, false, 2, [](float u, float v) {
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

struct Maker {
    TextureData (*make)();
    // Made on first lookup (tools and tests that need one texture do not pay for all),
    // outside the lock, so threads can make different textures at once.
    std::unique_ptr<TextureData> made;
    std::shared_future<const TextureData*> ready;
    bool started = false;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Maker, std::less<>> makers;
    Registry() {
        struct Own {
            const char* name;
            TextureData (*make)();
        };
        for (const Own& o : {Own{"crackle", crackle}, {"glow", glow}, {"ground", ground}, {"scorch", scorch}, {"smoke", smoke}, {"spark", spark}})
            makers.emplace(o.name, Maker{o.make, nullptr, {}, false});
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerTexture(std::string_view name, TextureData (*make)()) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.makers.find(name) == r.makers.end()) r.makers.emplace(std::string(name), Maker{make, nullptr, {}, false});
}

const TextureData* findTexture(std::string_view name) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.makers.find(name);
    if (it == r.makers.end()) return nullptr;
    Maker& m = it->second;  // map nodes stay put
    if (m.started) {
        std::shared_future<const TextureData*> ready = m.ready;
        lock.unlock();
        return ready.get();
    }
    m.started = true;
    std::promise<const TextureData*> promise;
    m.ready = promise.get_future().share();
    lock.unlock();
    auto made = std::make_unique<TextureData>(m.make());
    const TextureData* out = made.get();
    lock.lock();
    m.made = std::move(made);
    lock.unlock();
    promise.set_value(out);
    return out;
}

std::vector<std::string> textureNames() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> out;
    for (const auto& [name, m] : r.makers) out.push_back(name);
    return out;
}

}  // namespace eng
