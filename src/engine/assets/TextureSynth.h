// Building blocks of procedural textures: an integer hash, value noise on a lattice that
// wraps (so textures built from it tile by construction), fractal noise, and the loop
// that evaluates a colour function over the texels. Everything is a pure function of
// its arguments, so the same call gives the same bytes on every run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/assets/TextureLibrary.h"
#include "engine/math/Color.h"

namespace eng::texsynth {

/// A hash of the lattice point (x, y) under `seed`, in [0, 1).
float hashFloat(int x, int y, uint32_t seed);
/// 0 below e0, 1 above e1, a smooth S between (e0 > e1 turns it round).
float smoothstep(float e0, float e1, float x);
/// Value noise in [0, 1] at (x, y) lattice units, wrapping every (px, py) cells.
float valueNoise(float x, float y, int px, int py, uint32_t seed);
/// Fractal noise in [0, 1], tileable over u, v in [0, 1]: `freq` cells at the first
/// octave, doubling per octave.
float fbm(float u, float v, int freq, int octaves, uint32_t seed);
/// a to b by t, with t clamped to [0, 1].
Color mix(const Color& a, const Color& b, float t);
/// Distance of (u, v) from the centre (0.5, 0.5).
float radius(float u, float v);

/// Straight-alpha colour at texture coordinates (u, v) in [0, 1].
using Shader = std::function<Color(float u, float v)>;
/// Evaluates `fn` at texel centres, averaging ss x ss samples per texel (premultiplied,
/// so transparent samples do not darken edges).
TextureData makeTexture(std::string name, int w, int h, bool repeat, int ss, const Shader& fn);

}  // namespace eng::texsynth
