// What a renderer draws for one frame: plain data gathered from the scene by the
// engine. Renderers read only this; they never see scene objects or game code.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec.h"

namespace eng {

struct UiDrawList;

enum class BlendMode : uint8_t { Opaque, Alpha, Additive };

/// One mesh instance. `mesh` and `texture` name entries of the procedural libraries
/// (engine/assets); an empty texture means plain colour.
struct MeshDraw {
    std::string mesh;
    Mat4 model;
    Color color;
    std::string texture;
    Vec2 textureOffset;
    Vec2 textureScale{1, 1};
    bool lit = true;        // false: drawn at full colour (emissive, decals)
    float specular = 0.25f; // highlight strength of lit meshes
    BlendMode blend = BlendMode::Opaque;
};

/// A particle drawn as a camera-facing quad of side `size` (world units), as code
/// that builds a frame by hand writes it; batches hold it packed (below).
struct ParticleVertex {
    Vec3 position;
    float size = 1;
    Color color;
    float rotation = 0;  // radians, about the view axis
};

/// Packing of the fields the GPU takes, shared by the simulation's draw pass.
namespace pack {
/// Half float of a size: negative and NaN give 0 (draw nothing), overflow the largest half.
/// Branch-free so that loops over many particles vectorise.
inline uint16_t half(float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const int32_t e = int32_t((x >> 23) & 0xffu) - 127 + 15;
    int32_t h = ((e > 0 ? e : 0) << 10) | int32_t((x & 0x7fffffu) >> 13);
    h += int32_t((x >> 12) & 1u);  // round half up; a carry steps the exponent correctly
    h = h < 0x7bff ? h : 0x7bff;
    return uint16_t(f > 0 && e > 0 ? h : 0);
}
inline float fromHalf(uint16_t h) {
    const uint32_t e = (h >> 10) & 0x1fu, m = h & 0x3ffu;
    if (e == 0) return std::ldexp(float(m), -24);
    uint32_t x = ((e + 112u) << 23) | (m << 13);
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}
/// [0, 1] to a byte, rounded to nearest (halves up).
inline uint8_t byte(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    return uint8_t(int32_t(v * 255.0f + 0.5f));
}
/// An angle in 4096ths of a turn.
inline uint16_t turn(float radians) {
    float t = radians * (1.0f / 6.28318530717958647692f);
    // Beyond 2^23 every float is whole: no fraction of a turn (and NaN gives 0 too).
    t = t >= -8388608.0f && t <= 8388608.0f ? t : 0.0f;
    float fl = float(int32_t(t));
    fl -= fl > t ? 1.0f : 0.0f;
    return uint16_t(uint32_t(int32_t((t - fl) * 4096.0f + 0.5f)) & 4095u);
}
}  // namespace pack

/// A particle as the GPU takes it: 20 bytes. The texture layer goes into the top four
/// bits of `rotLayer` when the renderer copies the batch out; the rest is final.
struct PackedParticle {
    float x = 0, y = 0, z = 0;
    uint16_t size = 0;      // half float
    uint16_t rotLayer = 0;  // angle in 4096ths of a turn, layer in the top 4 bits
    uint8_t rgba[4] = {0, 0, 0, 0};
    PackedParticle() = default;
    // Implicit: hand-built frames push loose vertices into batches.
    PackedParticle(const ParticleVertex& v)  // NOLINT(google-explicit-constructor)
        : x(v.position.x), y(v.position.y), z(v.position.z), size(pack::half(v.size)), rotLayer(pack::turn(v.rotation)),
          rgba{pack::byte(v.color.r), pack::byte(v.color.g), pack::byte(v.color.b), pack::byte(v.color.a)} {}
    Vec3 position() const { return {x, y, z}; }
    float sizeValue() const { return pack::fromHalf(size); }
    Color color() const { return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f}; }
    /// Radians in [0, 2 pi).
    float rotation() const { return float(rotLayer & 4095u) * (6.28318530717958647692f / 4096.0f); }
};
static_assert(sizeof(PackedParticle) == 20, "20 bytes a particle");

struct ParticleBatch {
    BlendMode blend = BlendMode::Additive;
    std::string texture;  // "spark", "smoke", "glow"; empty = soft disc
    // The colour a record stands for is its rgb bytes times this. Smoke from the
    // simulation keeps room for colours up to 2, which the renderer's lighting dims.
    float colorScale = 1;
    std::vector<PackedParticle> particles;
};

struct LightInfo {
    enum class Type : uint8_t { Directional, Point, Spot };
    Type type = Type::Directional;
    Vec3 position;
    Vec3 direction{0, -1, 0};  // where the light shines, for directional and spot
    Color color;
    float intensity = 1;
    float range = 10;         // point and spot falloff distance
    float spotAngle = 45;     // spot lights: full cone angle in degrees
};

struct RenderFrame {
    int width = 0, height = 0;  // pixels of the target
    Mat4 view;                  // world to camera
    Mat4 projection;            // camera to clip (OpenGL convention)
    Vec3 cameraPosition;
    Color clearColor{0.01f, 0.01f, 0.04f, 1};
    bool nightSky = true;       // draw the night sky (stars) behind everything
    float time = 0;             // seconds, for twinkling
    Color ambient{0.08f, 0.08f, 0.12f, 1};
    float fogDensity = 0.006f;  // per metre past 25 m; 0.006 loses half the light 140 m away
    std::vector<LightInfo> lights;
    std::vector<MeshDraw> meshes;
    std::vector<ParticleBatch> particles;
    const UiDrawList* ui = nullptr;  // drawn over the scene; owned by the world's UI
};

}  // namespace eng
