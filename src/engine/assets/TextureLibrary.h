// Procedural RGBA8 textures by name, made on first lookup from integer hashes (see
// TextureSynth.h), so the same name gives the same bytes on every run and thread count.
//
// Alpha is straight (not premultiplied); colour is what the texture multiplies the
// material or particle colour by, so particle textures are white and shaped by alpha.
// Rows run from v = 0 upwards, the order glTexImage2D takes. Lookups and
// registration are safe from any thread. Returned pointers stay valid for the program.
//
// Particle textures (clamped at the edges, transparent border):
//   "spark"      small white-hot core with a soft halo and faint glints
//   "smoke"      soft puffy noisy white blob, alpha falling off to the edge
//   "glow"       wide soft disc
// Surface textures (repeat; tileable where they are meant to repeat):
//   "ground"     packed earth with sparse short grass, nearly grey, fine; tileable
//   "scorch"     burnt black decal with a ragged alpha edge (clamped)
// The game registers its own textures by name next to these (registerTexture).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct TextureData {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows from v = 0 upwards
    bool repeat = true;         // sample with wrap-around; false: clamp to the edge
};

/// Adds a texture made by `make` on its first lookup. A name registered twice (or one of
/// the engine's own) keeps its first maker, so registering the same set again is harmless.
void registerTexture(std::string_view name, TextureData (*make)());

/// The texture of that name, or nullptr for an unknown name. The pointer stays valid.
const TextureData* findTexture(std::string_view name);

/// All texture names, sorted.
std::vector<std::string> textureNames();

}  // namespace eng
