// What a renderer draws for one frame: plain data gathered from the scene by the
// engine. Renderers read only this; they never see scene objects or game code.
#pragma once
#include <cstdint>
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

/// A particle drawn as a camera-facing quad of side `size` (world units).
struct ParticleVertex {
    Vec3 position;
    float size = 1;
    Color color;
    float rotation = 0;  // radians, about the view axis
};

struct ParticleBatch {
    BlendMode blend = BlendMode::Additive;
    std::string texture;  // "spark", "smoke", "glow"; empty = soft disc
    std::vector<ParticleVertex> particles;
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
