// Procedural meshes by name: the few shapes the fireworks are built from.
//
// Every mesh is generated once, on first lookup, and lives for the whole program;
// the pointer that findMesh returns stays valid. Lookups are not synchronised:
// call from the main thread (the renderer and the loader both run there).
//
// Shapes (object space, unit sized so a transform's scale gives the real size):
//   "cube"      -0.5..0.5 on every axis, 24 vertices so each face has its own normal
//   "cylinder"  radius 0.5, y -0.5..0.5, capped; u wraps once around (0 and 1 at
//               +z, growing towards -x so that a texture reads left to right from
//               outside), v runs 0 at the bottom to 1 at the top; caps map xz to uv
//   "cylinder.low"  the same with 8 sides instead of 32, for a renderer's low detail
//   "cone"      base radius 0.5 at y -0.5, apex at y 0.5, capped base
//   "sphere"    radius 0.5, u around like the cylinder, v 0 at the south pole
//   "plane"     10 x 10 in xz at y 0, facing +y, uv 0..1 over the whole plane
//   "quad"      1 x 1 in xy at z 0, facing -z (towards a camera at the origin
//               looking along +z), uv (0,0) bottom-left
//   "hill_ring"     scenery round a viewer at the centre: a wall of radius 0.5 from
//   "skyline_ring"  y 0 up to a crest whose tallest point is at y 1, its faces looking
//               inwards; hills high all round (never below 0.4, so the far ground's
//               edge stays hidden), and a tree line with one stretch of town blocks
//               about -x. u runs round the ring, v up it. Not closed
//
// Winding: the world is left-handed, so a triangle whose outward normal points at the
// viewer appears clockwise on the screen. Every triangle (a, b, c) here is wound so
// that cross(b - a, c - a) points out of the surface; a renderer that culls back faces
// sets the front face to clockwise (glFrontFace(GL_CW)). `closed` tells whether back
// faces can ever be seen: flat meshes ("plane", "quad") are not closed and should be
// drawn two-sided.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vec.h"

namespace eng {

struct MeshData {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;   // unit length, one per position
    std::vector<Vec2> uvs;       // one per position
    std::vector<uint32_t> indices;  // triangles, three per face
    bool closed = true;          // false: flat, both sides visible
};

/// The mesh of that name, or nullptr for an unknown name. The pointer stays valid.
const MeshData* findMesh(std::string_view name);

/// All mesh names, sorted.
std::vector<std::string> meshNames();

}  // namespace eng
