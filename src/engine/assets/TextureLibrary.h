// Procedural RGBA8 textures by name, made on first lookup from integer hashes, so the
// same name gives the same bytes on every run and every thread count.
//
// Alpha is straight (not premultiplied); colour is what the texture multiplies the
// material or particle colour by, so particle textures are white and shaped by alpha.
// Rows run from v = 0 upwards, the order glTexImage2D takes. Lookups are not
// synchronised: call from the main thread. Returned pointers stay valid for the program.
//
// Particle textures (clamped at the edges, transparent border):
//   "spark"      small white-hot core with a soft halo and faint glints
//   "smoke"      soft puffy noisy white blob, alpha falling off to the edge
//   "glow"       wide soft disc
// Surface textures (repeat; tileable where they are meant to repeat):
//   "paper_red"  firework tube paper, red with gold bands and a printed row of stars;
//                u wraps around the tube (tileable in u), v runs along it
//   "paper_blue" the same print on blue with silver bands and gold stars
//   "cracker_paper" firecracker wrap in eight columns across u, each a whole turn:
//                column 0 fresh red paper with a yellow label, column 1 the same charred
//                black with embers. Show one column (textureScale.x = 0.125) and shift
//                textureOffset.x by 0.125 to char it.
//   "fuse"       twisted cord: a helix of strands, tileable in u and v
//   "ground"     dark grass and dirt noise, tileable in u and v
//   "scorch"     burnt black decal with a ragged alpha edge (clamped)
//   "stick"      sparkler stick. Its v axis runs along the stick: v 0.245..0.745 is the
//                grey metal coating (lumpy, with glitter flecks, singed at its top end),
//                the rest is the burnt dark rod. Show a window of half the height
//                (textureScale.y = 0.5) and slide textureOffset.y from 0.245 to 0.74 as
//                it burns: the burnt part grows from the top of the window down.
//                Across u it is uniform but for grain, so any u offset reads.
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

/// The texture of that name, or nullptr for an unknown name. The pointer stays valid.
const TextureData* findTexture(std::string_view name);

/// All texture names, sorted.
std::vector<std::string> textureNames();

}  // namespace eng
