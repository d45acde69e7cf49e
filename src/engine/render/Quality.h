// Quality presets: how much of the machine a frame may use. The renderer reads the
// render scale, the multisampling and the light cap; the particle emitters read the
// emission and smoke densities (through RenderSettings).
//
// low     half-resolution target upscaled, no MSAA, 2 point lights, half the sparks,
//         a third of the smoke puffs (each denser, so a cloud covers what it did),
//         a glow of 2 levels (a quarter and an eighth of the output's size), smoke
//         drawn at half the target's size each way and laid over it, meshes of low
//         detail where the library has them (8-sided tubes)
// medium  full resolution, no MSAA, 4 point lights, three quarters of the sparks,
//         a glow of 3 levels (a quarter of the output's size down to a sixteenth)
// high    full resolution, 4x MSAA, 8 point lights, every particle, 4 glow levels
#pragma once
#include <optional>
#include <string_view>

namespace eng {

enum class Quality { Low, Medium, High };

struct QualitySettings {
    float renderScale = 1;     // target size over output size, (0, 1]
    int samples = 4;           // MSAA samples of the target; 1 = none
    int maxPointLights = 8;    // point and spot lights shading a pixel
    float emission = 1;        // share of additive and opaque particles emitted
    float smoke = 1;           // share of alpha (smoke) particles emitted
    int bloomLevels = 4;       // blur levels of the glow round bright light; 0 = no glow
    float smokeScale = 1;      // smoke's own target over the frame's target, (0, 1]; 1 = drawn in place
    bool lowDetailMeshes = false;  // draw "name.low" where the mesh library has one
};

/// The settings of a preset.
QualitySettings qualitySettings(Quality q);
/// "low", "medium", "high".
const char* qualityName(Quality q);
/// The preset of that name, or nothing.
std::optional<Quality> parseQuality(std::string_view name);

}  // namespace eng
