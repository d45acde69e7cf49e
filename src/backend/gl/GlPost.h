// The renderer's post chain: the scene target it draws into, bloom and tone mapping.
//
// The scene is drawn into a target of the post chain's own at the render size: a
// colour texture of half floats where the context can render to them (else bytes,
// where bright light clips at 1) and a depth buffer; with MSAA a multisampled twin
// takes the draws and is resolved into it. finish() then
//   1. takes the light above a threshold (soft knee) into the first level, at a
//      quarter of the output's size (half the scene's at a reduced render scale),
//   2. halves it again for each further level (4 bilinear taps each),
//   3. adds each level, blurred with a tent on the way up, into the one above it,
//   4. composites scene plus bloom, times the exposure, through the tone curve, under
//      the look's cover colour and dim (the dim in the pass at the output's size), with
//      a dither of half a step so gradients do not band: straight into the output,
//      or at a reduced render scale into bytes of that size, scaled up (bilinear)
//      into the output.
// The tone curve is linear up to a knee and rolls off above it towards 1, so the
// scene's own colours stay as authored and only highlights are compressed. It is
// taken on the brightest channel and scales all three, so hues survive; light far
// above white burns part of the way to white.
// Needs the renderer's current GL 3.3 context for its whole life.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace backend {

/// How a frame's light is shown.
struct PostLook {
    float threshold = 1;  // light above this (luminance) blooms
    float knee = 0.5f;    // width of the soft start of the threshold
    float bloom = 0.6f;   // strength of the bloom added to the scene
    float exposure = 1;   // scene light times this before the tone curve
    float spread = 1.5f;  // weight of each wider level over the one above it
    // A plain colour laid over the tone-mapped result (straight alpha; a = 0: none):
    // the UI's dim over the whole screen, blended here instead of in a pass of its own.
    std::array<float, 4> cover{};
    // What a dim leaves of the light outside one rectangle (output pixels x0, y0, x1,
    // y1; 1: no dim): the first-run guide's, applied here instead of blended.
    float dim = 1;
    std::array<float, 4> dimHole{};
};

/// The tone curve of the composite, for tests and tools: linear to kToneKnee, then a
/// smooth roll-off that reaches 1 only at infinity.
constexpr float kToneKnee = 0.6f;
float toneCurve(float x);
/// The composite's mapping of a scene colour (before dithering).
std::array<float, 3> toneMap(float r, float g, float b);

class GlPost {
public:
    static std::unique_ptr<GlPost> create(std::string* error);
    ~GlPost();

    /// Makes the scene target of w x h (multisampled when samples > 1) ready and
    /// bound, with the viewport; false when no target of its own can be made.
    bool begin(int w, int h, int samples);
    /// Resolves, blooms with `levels` levels (0: none) and composites into framebuffer
    /// `output` of outW x outH. Returns the full-screen passes drawn.
    int finish(unsigned output, int outW, int outH, int levels, const PostLook& look);

    /// True when the last finish() applied the look's dim.
    bool dimDone() const { return dimDone_; }
    /// True when the scene target holds half floats.
    bool isFloat() const { return float_; }
    /// Refuses float targets from the next begin(), as on a context that cannot
    /// render to them (tests of the fallback).
    void setFloatAllowed(bool allowed);

private:
    GlPost() = default;
    struct Level {
        unsigned fbo = 0, tex = 0;
        int w = 0, h = 0;
    };
    bool makeScene(int w, int h, bool asFloat);
    bool makeMsaa(int w, int h, int samples);
    bool makeSmallOutput();
    void makeLevels(int levels, int firstStep);
    void releaseScene();
    void releaseLevels();

    unsigned down_ = 0, prefilter_ = 0, up_ = 0, composite_ = 0;  // programs
    unsigned copy_ = 0;  // the upscale, linked with the small output; 0: blit instead
    int locDownSrc_ = -1, locDownTexel_ = -1;
    int locPreSrc_ = -1, locPreTexel_ = -1, locPreThreshold_ = -1;
    int locUpSrc_ = -1, locUpTexel_ = -1, locUpWeight_ = -1;
    int locCompScene_ = -1, locCompBloom_ = -1, locCompStrength_ = -1, locCompExposure_ = -1, locCompCover_ = -1;
    int locCompDim_ = -1, locCompDimHole_ = -1, locCopyDim_ = -1, locCopyDimHole_ = -1;
    bool dimDone_ = false;
    unsigned vao_ = 0;
    unsigned black_ = 0;  // a 1x1 texture bound as bloom when there is none

    unsigned sceneFbo_ = 0, sceneTex_ = 0, sceneDepth_ = 0;
    unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    unsigned smallFbo_ = 0, smallTex_ = 0;  // the composite at a reduced render scale, before its upscale
    bool smallOk_ = false;
    int w_ = 0, h_ = 0, samples_ = 1;
    bool float_ = false, floatAllowed_ = true, sceneOk_ = false, msaaOk_ = false;
    bool floatRefused_ = false;  // this context cannot render to half floats
    std::vector<Level> levels_;
    int levelsAsked_ = -1;  // what levels_ was made for: a small target makes fewer
    int firstStep_ = 0;     // the first level's size divisor over the scene's: 2 or 4
};

}  // namespace backend
