// The lights one frame is drawn with, packed the way the mesh shader's uniform arrays
// take them, and the light they give a smoke puff. Private to the GL renderer.
//
// Built once per frame from RenderFrame::lights. Lights of zero intensity or black
// colour take no slot: a spent burst flash stays in the frame at intensity 0 and must
// not push a live one out. At most 4 directional and 8 point or spot lights are
// kept (fewer when the quality preset caps them); past the cap the strongest (intensity times brightest channel) win, ties going to
// the earlier light, and the kept ones stay in frame order.
//
// Smoke is lit on the CPU, once per particle at its centre, while the renderer copies
// its sorted alpha batches for upload: a puff is a soft cloud with no surface to
// shade, so one colour per puff is all it needs, and the vertex stage (single-
// threaded on a software rasteriser) is spared any lighting work. The falloff of
// point and spot lights is the mesh shader's (GlShaders.h), so the ground and the
// smoke over it agree.
#pragma once
#include "engine/math/Vec.h"
#include "engine/render/RenderFrame.h"

namespace backend {

class LightSlots {
public:
    static constexpr int kMaxDirectional = 4;
    static constexpr int kMaxPoint = 8;

    eng::Color ambient;
    eng::Vec3 camera;
    int dirCount = 0;
    float dirDir[kMaxDirectional * 3] = {};    // where each light shines
    float dirColor[kMaxDirectional * 3] = {};  // colour times intensity
    int pointCount = 0;
    float pointPos[kMaxPoint * 4] = {};  // xyz position, w range
    float pointColor[kMaxPoint * 3] = {};
    float pointSpot[kMaxPoint * 4] = {};  // xyz direction, w cosine of the half angle; w < -1: a point light

    /// The slots of a frame's lights, with its ambient colour and camera position;
    /// at most `maxPoint` (of kMaxPoint) point and spot lights, the strongest.
    static LightSlots fromFrame(const eng::RenderFrame& f, int maxPoint = kMaxPoint);

    /// Light reaching a smoke puff of `radius` centred at `p`, per colour channel:
    /// ambient plus every slot, mostly regardless of the side it comes from.
    eng::Vec3 smokeLight(const eng::Vec3& p, float radius) const;

private:
    // Unit vectors worked out once per frame rather than once per puff.
    eng::Vec3 towardsDir_[kMaxDirectional];
    eng::Vec3 spotAxis_[kMaxPoint];
};

}  // namespace backend
