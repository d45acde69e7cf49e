// The fireworks' textures, made procedurally (clamped or repeating as noted):
//   "paper_red"  firework tube paper, red with gold bands and a printed row of stars;
//                u wraps around the tube (tileable in u), v runs along it
//   "paper_blue" the same print on blue with silver bands and gold stars
//   "cracker_paper" firecracker wrap in eight columns across u, each a whole turn:
//                column 0 fresh red paper with a yellow label, column 1 the same charred
//                black with embers. Show one column (textureScale.x = 0.125) and shift
//                textureOffset.x by 0.125 to char it.
//   "fuse"       twisted cord: a helix of strands, tileable in u and v
//   "spark_fork" a sparkler's bursting spark: a white-hot core with five thin rays, each
//                forking into two twigs, fading to the tips and to a clear edge
//   "stick"      sparkler stick. Its v axis runs along the stick: v 0.245..0.745 is the
//                grey metal coating (lumpy, with glitter flecks, singed at its top end),
//                the rest is the burnt dark rod. Show a window of half the height
//                (textureScale.y = 0.5) and slide textureOffset.y from 0.245 to 0.74 as
//                it burns: the burnt part grows from the top of the window down.
//                Across u it is uniform but for grain, so any u offset reads.
#pragma once

/// Registers every firework texture with eng::registerTexture; repeat calls are harmless.
void registerFireworkTextures();
