// GlPost: the scene target, the bloom chain and the tone-mapped composite.
#include "backend/gl/GlPost.h"

#include <algorithm>
#include <cmath>

#include "backend/gl/GlApi.h"
#include "backend/gl/GlProgram.h"

namespace backend {
namespace {

// One triangle over the whole target, from gl_VertexID alone.
const char* kFullScreenVertex = R"(out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Four bilinear taps round the destination pixel: the mean of a 4 x 4 block of the
// source, so halving never skips a spark.
#define FW_FOUR_TAPS                                                      \
    "vec3 fourTaps(sampler2D s, vec2 uv, vec2 d) {\n"                   \
    "    return 0.25 * (texture(s, uv + vec2(-d.x, -d.y)).rgb + texture(s, uv + vec2(d.x, -d.y)).rgb +\n" \
    "                   texture(s, uv + vec2(-d.x, d.y)).rgb + texture(s, uv + vec2(d.x, d.y)).rgb);\n" \
    "}\n"

// The threshold goes on each tap before the mean: a spark of two pixels is as bright
// as a big flash, and averaged first it would fall under the threshold.
const char* kPrefilterFragment = R"(in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSrc;
uniform vec2 uTexel;
uniform vec2 uThreshold;  // threshold, knee
vec3 bright(vec2 uv) {
    // Clamped first, so one float overflow or a flash of a few pixels cannot spread a
    // square of white through the box filters.
    vec3 c = min(texture(uSrc, uv).rgb, vec3(12.0));
    float peak = max(c.r, max(c.g, c.b));
    float t = uThreshold.x, k = max(uThreshold.y, 1e-4);
    float soft = clamp(peak - t + k, 0.0, 2.0 * k);
    soft = soft * soft / (4.0 * k);
    return c * (max(soft, peak - t) / max(peak, 1e-4));
}
void main() {
    vec2 d = uTexel;
    fragColor = vec4(0.25 * (bright(vUv + vec2(-d.x, -d.y)) + bright(vUv + vec2(d.x, -d.y)) +
                             bright(vUv + vec2(-d.x, d.y)) + bright(vUv + vec2(d.x, d.y))), 1.0);
}
)";

// The shader gets the texel size of the source, not of the target. When a level halves exactly,
// the pixel's centre falls on a corner shared by four source texels, and so does each tap one
// texel away. From 8 texels to 4, pixel 1 is centred at source position 3.0; its taps at 2.0 and
// 4.0 blend texels 1 and 2, and 3 and 4. This relies on linear filtering.
const char* kDownFragment = "in vec2 vUv;\n"
                            "out vec4 fragColor;\n"
                            "uniform sampler2D uSrc;\n"
                            "uniform vec2 uTexel;\n" FW_FOUR_TAPS R"(
void main() { fragColor = vec4(fourTaps(uSrc, vUv, uTexel), 1.0); }
)";

// A smaller level read with taps one of its texels apart: a tent twice its texel wide,
// added (blending) into the level above. Weighted above 1, the wide levels tell: the
// glow reaches out round a burst instead of hugging each spark.
const char* kUpFragment = "in vec2 vUv;\n"
                          "out vec4 fragColor;\n"
                          "uniform sampler2D uSrc;\n"
                          "uniform vec2 uTexel;\n"
                          "uniform float uWeight;\n" FW_FOUR_TAPS R"(
void main() {
    vec2 d = uTexel;
    vec3 c = 4.0 * texture(uSrc, vUv).rgb;
    c += 2.0 * (texture(uSrc, vUv + vec2(d.x, 0.0)).rgb + texture(uSrc, vUv - vec2(d.x, 0.0)).rgb +
                texture(uSrc, vUv + vec2(0.0, d.y)).rgb + texture(uSrc, vUv - vec2(0.0, d.y)).rgb);
    c += texture(uSrc, vUv + d).rgb + texture(uSrc, vUv - d).rgb +
         texture(uSrc, vUv + vec2(d.x, -d.y)).rgb + texture(uSrc, vUv + vec2(-d.x, d.y)).rgb;
    fragColor = vec4(c * (uWeight / 16.0), 1.0);
}
)";

// The order matters: bloom joins the scene as linear light, exposure scales both, the curve
// compresses them, and cover, dim and dither work on the mapped colour. Curve and burn repeat
// toneCurve() and toneMap(), with kKnee equal to kToneKnee, so change them together. The glow's
// roll-off halves a bloom of 0.35 to 0.175 and holds its brightest channel below 0.35 however
// strong it gets.
const char* kCompositeFragment = R"(in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uStrength;
uniform float uExposure;
uniform vec4 uCover;
)" FW_GLSL_DIM_AT R"(
const float kKnee = 0.6;
const float kGlowTop = 0.35;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    if (uStrength > 0.0) {
        // Rolled off towards kGlowTop: a flash far above the threshold widens into a
        // soft halo instead of a plateau of white the shape of the wide levels' texels,
        // and a dense salvo, whose light the wide levels carry across the sky, glows
        // instead of laying a cream haze over it. Faint glow passes almost whole.
        vec3 b = uStrength * texture(uBloom, vUv).rgb;
        c += b * (kGlowTop / (kGlowTop + max(b.r, max(b.g, b.b))));
    }
    c = max(c * uExposure, vec3(0.0));
    // The curve on the brightest channel keeps the hue: a dense red burst stays red.
    // Only far above white does light burn towards white.
    float m = max(c.r, max(c.g, c.b));
    float t = m <= kKnee ? m : kKnee + (1.0 - kKnee) * (1.0 - exp(-(m - kKnee) / (1.0 - kKnee)));
    c = mix(c * (t / max(m, 1e-5)), vec3(t), clamp((m - 2.0) * 0.05, 0.0, 0.5));
    c = mix(c, uCover.rgb, uCover.a) * dimAt(gl_FragCoord.xy);
    // Interleaved gradient noise, half a step either way: smooth skies stay smooth in bytes.
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    fragColor = vec4(c + (n - 0.5) / 255.0, 1.0);
}
)";

// The reduced render scale's upscale. Drawn rather than blitted: a software renderer
// blits through programs of its own that it compiles on first use, some 40 ms before
// the first frame, where this one comes from the shader cache like the others.
const char* kCopyFragment = R"(in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSrc;
)" FW_GLSL_DIM_AT R"(
void main() { fragColor = vec4(texture(uSrc, vUv).rgb * dimAt(gl_FragCoord.xy), 1.0); }
)";

// Acts on the texture bound to the active unit, so bind it first. The textures here have one mip
// level, and GL's default minifying filter expects a full mip chain: without this they would be
// incomplete and sample as black. Clamping keeps taps past an edge from fetching light from the
// opposite side.
void linearClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Judges whatever framebuffer is bound to GL_FRAMEBUFFER at the moment, so callers attach
// everything to a bound one before asking.
bool complete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

}  // namespace

// Negative light counts as black. The two branches meet at the knee with the same value and the
// same slope of 1, so no edge shows in a gradient.
float toneCurve(float x) {
    x = std::max(x, 0.0f);
    if (x <= kToneKnee) return x;
    // Worked through for x = 1: 0.6 + 0.4 * (1 - exp(-1)) is about 0.853, so light at exactly
    // white still leaves room for brighter highlights.
    return kToneKnee + (1 - kToneKnee) * (1 - std::exp(-(x - kToneKnee) / (1 - kToneKnee)));
}

// The CPU twin of the composite's curve, without bloom, exposure, cover or dim. For (3, 0, 0), m
// is 3, t about 0.999 and burn 0.05, which gives roughly (0.999, 0.05, 0.05): still red, with a
// first touch of white.
std::array<float, 3> toneMap(float r, float g, float b) {
    r = std::max(r, 0.0f), g = std::max(g, 0.0f), b = std::max(b, 0.0f);
    const float m = std::max({r, g, b}), t = toneCurve(m);
    // The floor of 1e-5 keeps black from dividing by zero. The burn starts at m = 2 and reaches
    // its cap of 0.5 at m = 12.
    const float k = t / std::max(m, 1e-5f), burn = std::clamp((m - 2.0f) * 0.05f, 0.0f, 0.5f);
    auto one = [&](float c) { return c * k + (t - c * k) * burn; };
    return {one(r), one(g), one(b)};
}

// Needs a current context. Only programs and small fixed objects are made here; targets wait for
// begin() and finish(), which know the sizes, and the copy program waits for the first
// reduced-scale frame.
std::unique_ptr<GlPost> GlPost::create(std::string* error) {
    std::unique_ptr<GlPost> p(new GlPost());
    p->prefilter_ = linkProgram(kFullScreenVertex, kPrefilterFragment, error);
    // Each link is tried only if the one before it worked, so composite_ being nonzero proves all
    // four, and `error` is not passed on to another link after a failure. On the early return the
    // destructor deletes the programs already linked.
    p->down_ = p->prefilter_ ? linkProgram(kFullScreenVertex, kDownFragment, error) : 0;
    p->up_ = p->down_ ? linkProgram(kFullScreenVertex, kUpFragment, error) : 0;
    p->composite_ = p->up_ ? linkProgram(kFullScreenVertex, kCompositeFragment, error) : 0;
    if (!p->composite_) return nullptr;
    p->locPreSrc_ = glGetUniformLocation(p->prefilter_, "uSrc");
    p->locPreTexel_ = glGetUniformLocation(p->prefilter_, "uTexel");
    p->locPreThreshold_ = glGetUniformLocation(p->prefilter_, "uThreshold");
    p->locDownSrc_ = glGetUniformLocation(p->down_, "uSrc");
    p->locDownTexel_ = glGetUniformLocation(p->down_, "uTexel");
    p->locUpSrc_ = glGetUniformLocation(p->up_, "uSrc");
    p->locUpTexel_ = glGetUniformLocation(p->up_, "uTexel");
    p->locUpWeight_ = glGetUniformLocation(p->up_, "uWeight");
    p->locCompScene_ = glGetUniformLocation(p->composite_, "uScene");
    p->locCompBloom_ = glGetUniformLocation(p->composite_, "uBloom");
    p->locCompStrength_ = glGetUniformLocation(p->composite_, "uStrength");
    p->locCompExposure_ = glGetUniformLocation(p->composite_, "uExposure");
    p->locCompCover_ = glGetUniformLocation(p->composite_, "uCover");
    p->locCompDim_ = glGetUniformLocation(p->composite_, "uDim");
    p->locCompDimHole_ = glGetUniformLocation(p->composite_, "uDimHole");
    // The vertex array stays empty because the vertex shader works from gl_VertexID, but a core
    // profile refuses to draw with none bound.
    glGenVertexArrays(1, &p->vao_);
    glGenTextures(1, &p->black_);
    glBindTexture(GL_TEXTURE_2D, p->black_);
    const unsigned char black[4] = {0, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    linearClamp();
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

// Deletes GL objects, so the context that made them has to be current here too.
GlPost::~GlPost() {
    releaseScene();
    releaseLevels();
    for (unsigned prog : {prefilter_, down_, up_, composite_, copy_})
        if (prog) glDeleteProgram(prog);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (black_) glDeleteTextures(1, &black_);
}

// Dropping the targets zeroes sceneFbo_, which makes the next begin() rebuild them even at an
// unchanged size. Until then isFloat() still reports the old format. Allowing floats again does
// not clear floatRefused_.
void GlPost::setFloatAllowed(bool allowed) {
    if (allowed == floatAllowed_) return;
    floatAllowed_ = allowed;
    releaseScene();
    releaseLevels();
}

// Handles all kinds of partly built state, since each name is checked before it is deleted. The
// size goes back to 0, so begin() must store its new size after calling this, not before.
void GlPost::releaseScene() {
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneTex_) glDeleteTextures(1, &sceneTex_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    if (smallFbo_) glDeleteFramebuffers(1, &smallFbo_);
    if (smallTex_) glDeleteTextures(1, &smallTex_);
    sceneFbo_ = sceneTex_ = sceneDepth_ = msaaFbo_ = msaaColor_ = msaaDepth_ = smallFbo_ = smallTex_ = 0;
    smallOk_ = false;
    w_ = h_ = 0;
    samples_ = 1;
    sceneOk_ = msaaOk_ = false;
}

// The -1 is a count finish() cannot ask for after its clamp to 0..8, so the next finish() is sure
// to rebuild the chain.
void GlPost::releaseLevels() {
    levelsAsked_ = -1;
    firstStep_ = 0;
    for (Level& l : levels_) {
        glDeleteFramebuffers(1, &l.fbo);
        glDeleteTextures(1, &l.tex);
    }
    levels_.clear();
}

// On failure it deletes what it made and zeroes the names, so begin() can call it again at once
// with asFloat false. On success the new framebuffer is left bound.
bool GlPost::makeScene(int w, int h, bool asFloat) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneTex_);
    glGenRenderbuffers(1, &sceneDepth_);
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    if (asFloat) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    linearClamp();
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (complete()) return true;
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneTex_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    sceneFbo_ = sceneTex_ = sceneDepth_ = 0;
    return false;
}

// Call it after float_ is settled: the resolve in finish() needs the multisampled colour buffer in
// the same format as the scene texture. On failure the objects stay until releaseScene() and
// msaaOk_ stays false, so drawing goes to the plain scene target instead.
bool GlPost::makeMsaa(int w, int h, int samples) {
    glGenFramebuffers(1, &msaaFbo_);
    glGenRenderbuffers(1, &msaaColor_);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, float_ ? GL_RGBA16F : GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    return complete();
}

// Reallocates only when size or sample count changes, or when there is no scene framebuffer, as
// after setFloatAllowed() or a failed attempt. It does not clear the target; that is left to the
// caller.
bool GlPost::begin(int w, int h, int samples) {
    if (w <= 0 || h <= 0) return false;
    if (w != w_ || h != h_ || samples != samples_ || !sceneFbo_) {
        // The bloom levels go too, because their sizes derive from the scene's.
        releaseScene();
        releaseLevels();
        w_ = w, h_ = h, samples_ = samples;
        // Half floats where the context renders to them; once refused, bytes from then on.
        float_ = floatAllowed_ && !floatRefused_ && makeScene(w, h, true);
        // Testing floatAllowed_ keeps a ban set through setFloatAllowed() from being recorded as a
        // refusal by the context. Once set, the flag spares later resizes a float attempt that
        // would fail again.
        if (!float_ && floatAllowed_) floatRefused_ = true;
        sceneOk_ = float_ || makeScene(w, h, false);
        msaaOk_ = sceneOk_ && samples > 1 && makeMsaa(w, h, samples);
    }
    if (!sceneOk_) return false;
    // Without a working multisampled twin the draws go straight into the scene target, and
    // finish() then skips the resolve.
    glBindFramebuffer(GL_FRAMEBUFFER, msaaOk_ ? msaaFbo_ : sceneFbo_);
    glViewport(0, 0, w, h);
    return true;
}

// Made on the first reduced-scale frame and kept until releaseScene(). A nonzero smallFbo_ marks
// the attempt as made, so a failure is remembered in smallOk_ rather than retried each frame.
// Bytes are enough, as the colours stored here are already tone-mapped. It changes the framebuffer
// and texture bindings.
bool GlPost::makeSmallOutput() {
    if (smallFbo_) return smallOk_;
    glGenFramebuffers(1, &smallFbo_);
    glGenTextures(1, &smallTex_);
    glBindTexture(GL_TEXTURE_2D, smallTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w_, h_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    linearClamp();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, smallFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smallTex_, 0);
    smallOk_ = complete();
    // The program outlives releaseScene(), so a resize does not link it again. If linking fails,
    // copy_ stays 0 and finish() scales up with a blit.
    if (smallOk_ && !copy_) {
        copy_ = linkProgram(kFullScreenVertex, kCopyFragment, nullptr);
        locCopyDim_ = glGetUniformLocation(copy_, "uDim");
        locCopyDimHole_ = glGetUniformLocation(copy_, "uDimHole");
    }
    return smallOk_;
}

// A 1280 x 720 scene with firstStep 4 and 8 levels asked gives 320 x 180, 160 x 90, 80 x 45, 40 x
// 22, 20 x 11, 10 x 5 and 5 x 2; the next would be 2 x 1, so the chain stops at seven. The first
// level is exempt from that limit and is at least 1 x 1.
void GlPost::makeLevels(int levels, int firstStep) {
    int lw = w_, lh = h_;
    for (int i = 0; i < levels; ++i) {
        const int step = i == 0 ? firstStep : 2;
        lw = std::max(1, lw / step), lh = std::max(1, lh / step);
        if (i > 0 && (lw < 2 || lh < 2)) break;  // nothing left to blur
        Level l;
        l.w = lw, l.h = lh;
        glGenTextures(1, &l.tex);
        glBindTexture(GL_TEXTURE_2D, l.tex);
        if (float_) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, lw, lh, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
        else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        linearClamp();
        glGenFramebuffers(1, &l.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, l.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, l.tex, 0);
        const bool ok = complete();
        // Stored before the check so that releaseLevels() also frees the level that failed.
        levels_.push_back(l);
        if (!ok) {  // a level that cannot be drawn ends the chain above it
            // The levels made before it are dropped as well, so finish() finds an empty chain and
            // composites without bloom.
            releaseLevels();
            break;
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Call it after begin() and the scene's draws. With n levels it draws 2n passes, or one if n is 0,
// plus one for an upscale: five levels make 1 + 4 + 4 + 1 = 10. The resolve is not counted, and 0
// means there was no scene target. Depth test, depth writes, culling, blending and scissor are
// left off; depth writes must be on again before the next depth clear can work.
int GlPost::finish(unsigned output, int outW, int outH, int levels, const PostLook& look) {
    // Reset first, so that a return without drawing does not report the dim as applied.
    dimDone_ = false;
    if (!sceneOk_) return 0;
    if (msaaOk_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo_);
        // Resolves the samples into the texture that the passes below read. The rectangles match
        // because a multisampled blit may not scale; depth is not copied, as no pass here reads
        // it.
        glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    levels = std::clamp(levels, 0, 8);
    // The glow starts at a quarter of the output's size: from a scene at full size the
    // prefilter goes there in one step (its four taps then cover each 4 x 4 block
    // exactly), saving the largest and dearest level.
    const int firstStep = w_ * 2 > outW ? 4 : 2;
    // A 1920-wide output gets a 480-wide first level both from a 1920 scene (step 4) and from a
    // 960 one (step 2, as 960 * 2 is not above 1920). The count asked for is compared, not
    // levels_.size(), or a small target with a shortened chain would be rebuilt every frame.
    if (levels != levelsAsked_ || firstStep != firstStep_) {
        releaseLevels();
        makeLevels(levels, firstStep);
        // Set after makeLevels(), which may have reset it through releaseLevels(). Recording the
        // request even after a failure keeps the chain from being retried on each frame.
        levelsAsked_ = levels;
        firstStep_ = firstStep;
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    int passes = 0;
    // Program, uniforms and source texture must be set before the call. The viewport is set each
    // time because nearly every target has its own size.
    auto pass = [&](unsigned fbo, int w, int h) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++passes;
    };
    const int n = int(levels_.size());
    if (n > 0) {
        // Bytes clip at 1 and sprites are not boosted into them: a lower threshold lets
        // the brightest through, under the day sky's colour.
        const float threshold = float_ ? look.threshold : std::min(look.threshold * 0.55f, 0.9f);
        glUseProgram(prefilter_);
        glUniform1i(locPreSrc_, 0);
        glUniform2f(locPreTexel_, 1.0f / float(w_), 1.0f / float(h_));
        // The knee is a half-width: with threshold 1 and knee 0.5 the ramp runs from a peak of 0.5
        // to 1.5, and a peak of exactly 1 already passes 0.125. On a byte target the same
        // threshold becomes 0.55, and the cap of 0.9 keeps it within what bytes can hold.
        glUniform2f(locPreThreshold_, threshold, look.knee);
        glBindTexture(GL_TEXTURE_2D, sceneTex_);
        pass(levels_[0].fbo, levels_[0].w, levels_[0].h);
        glUseProgram(down_);
        glUniform1i(locDownSrc_, 0);
        for (int i = 1; i < n; ++i) {
            glUniform2f(locDownTexel_, 1.0f / float(levels_[size_t(i - 1)].w), 1.0f / float(levels_[size_t(i - 1)].h));
            glBindTexture(GL_TEXTURE_2D, levels_[size_t(i - 1)].tex);
            pass(levels_[size_t(i)].fbo, levels_[size_t(i)].w, levels_[size_t(i)].h);
        }
        glUseProgram(up_);
        glUniform1i(locUpSrc_, 0);
        // The weight applies once per step up, so level i reaches the top multiplied by spread to
        // the power i: with 1.5, four levels count 1, 1.5, 2.25 and 3.375.
        glUniform1f(locUpWeight_, look.spread);
        glEnable(GL_BLEND);
        // Plain addition onto what the way down left in each level, which is why the levels are
        // not cleared in between.
        glBlendFunc(GL_ONE, GL_ONE);
        // Runs from the smallest level up, so each level already holds the sum of those below it
        // when it is read.
        for (int i = n - 1; i > 0; --i) {
            glUniform2f(locUpTexel_, 1.0f / float(levels_[size_t(i)].w), 1.0f / float(levels_[size_t(i)].h));
            glBindTexture(GL_TEXTURE_2D, levels_[size_t(i)].tex);
            pass(levels_[size_t(i - 1)].fbo, levels_[size_t(i - 1)].w, levels_[size_t(i - 1)].h);
        }
        // Left on, the composite would be added to the output's old contents instead of replacing
        // them.
        glDisable(GL_BLEND);
    }
    glUseProgram(composite_);
    glUniform1i(locCompScene_, 0);
    glUniform1i(locCompBloom_, 1);
    // The top level holds the sum of every level: fewer levels, a tighter and dimmer glow.
    // Starting a level lower leaves out the tightest level's share; the rest make up
    // its light, so a burst glows as brightly.
    float strength = n > 0 ? look.bloom : 0.0f;
    // A chain begun at half size would have one more level on top, with weights adding up to 1 +
    // spread * sum. For two levels at spread 1.5, sum is 2.5 and the strength is scaled by 4.75 /
    // 2.5 = 1.9. The sum is at least 1 here, since n > 0.
    if (n > 0 && firstStep_ == 4) {
        float sum = 0, weight = 1;
        for (int i = 0; i < n; ++i) sum += weight, weight *= look.spread;
        strength *= (1 + look.spread * sum) / sum;
    }
    glUniform1f(locCompStrength_, strength);
    glUniform1f(locCompExposure_, look.exposure);
    glUniform4f(locCompCover_, look.cover[0], look.cover[1], look.cover[2], look.cover[3]);
    // The dim goes on in the pass at the output's size, so its hole keeps a sharp edge.
    const bool small = (w_ != outW || h_ != outH) && makeSmallOutput();
    // False when the upscale has to be a blit, which cannot dim, and the caller learns this from
    // dimDone(). If the small target could not be made, `small` is false and the composite draws
    // at the output's size, dim included.
    dimDone_ = look.dim < 1 && (!small || copy_);
    // A factor of 1 at the reduced scale leaves the dim to the copy pass; otherwise it would be
    // applied twice.
    glUniform1f(locCompDim_, small ? 1.0f : look.dim);
    glUniform4f(locCompDimHole_, look.dimHole[0], look.dimHole[1], look.dimHole[2], look.dimHole[3]);
    // Bound only now because makeSmallOutput() above may rebind and then clear the texture on this
    // unit.
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, n > 0 ? levels_[0].tex : black_);
    // A reduced render scale is tone-mapped at its own size and then scaled up: the
    // composite's arithmetic on a quarter of the pixels, the full size only a copy.
    pass(small ? smallFbo_ : output, small ? w_ : outW, small ? h_ : outH);
    // Unit 1 is released first, then unit 0 is made active again, where the copy pass and the
    // texture set-up elsewhere in this class expect to work.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    if (small && copy_) {
        glUseProgram(copy_);
        // This pass runs at the output's size, so the hole's output-pixel coordinates match
        // gl_FragCoord directly.
        glUniform1f(locCopyDim_, look.dim);
        glUniform4f(locCopyDimHole_, look.dimHole[0], look.dimHole[1], look.dimHole[2], look.dimHole[3]);
        glBindTexture(GL_TEXTURE_2D, smallTex_);
        glBindVertexArray(vao_);
        pass(output, outW, outH);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
    } else if (small) {
        // The fallback when the copy program did not link. It scales with the same linear filter,
        // but the frame arrives without the dim, and the read binding stays on the small target.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, smallFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output);
        glBlitFramebuffer(0, 0, w_, h_, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        ++passes;
    }
    return passes;
}

}  // namespace backend
