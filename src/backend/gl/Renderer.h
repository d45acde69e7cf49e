// The renderer interface the application draws through, and its null twin.
//
// A renderer takes one eng::RenderFrame per frame and draws it into its target (a
// window's default framebuffer or an offscreen framebuffer). It never sees the scene:
// the frame is plain data. All calls come from the thread that owns the renderer's
// GL context (the main thread).
//
// NullRenderer draws nothing; tests and headless runs without frames use it. Its
// readPixels gives an opaque black image of the last size it was given (by the
// constructor, resize, or the size a rendered frame states).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Quality.h"
#include "engine/render/RenderFrame.h"

namespace backend {

/// What the last frame cost, for benchmarks, tests and the frame-time display.
struct RenderStats {
    int drawCalls = 0;
    int meshes = 0;
    int particles = 0;
    int particlesDrawn = 0;    // of those, the ones in view, uploaded and drawn
    int particleDraws = 0;     // draw calls of all the particles together
    size_t particleBytes = 0;  // bytes of particle data uploaded
    int pointLights = 0;       // point and spot lights shading the meshes
    int postPasses = 0;        // full-screen passes after the scene (glow, tone mapping); not in drawCalls
    bool floatTarget = false;  // the scene was drawn into half floats
};

class Renderer {
public:
    virtual ~Renderer();
    /// Draws the frame into the target; the target's size is the one last given to resize.
    virtual void render(const eng::RenderFrame& frame) = 0;
    /// Reads the last rendered image: RGBA8 rows top to bottom. False if nothing can be read.
    virtual bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) = 0;
    /// New target size in pixels (window drawable or offscreen framebuffer).
    virtual void resize(int w, int h) = 0;
    /// Render scale, multisampling and light cap from the next frame on.
    virtual void setQuality(const eng::QualitySettings&) {}
    /// The last frame's cost; zeros for a renderer that does not count.
    virtual RenderStats stats() const { return {}; }
    /// True when the frames come from a software rasteriser (llvmpipe and its kin).
    virtual bool isSoftware() const { return false; }
    /// Whether the scene may be drawn into a float target (on by default); off, it is
    /// drawn into bytes as on a context that cannot render to floats.
    virtual void setFloatTargets(bool) {}
    /// Whether additive sprites a few pixels wide may be drawn as points (on by default);
    /// off, every sprite is a quad, for tests and benchmarks to compare.
    virtual void setPointSprites(bool) {}
    /// What draws the frames, for the console: the GL driver's name of its rasteriser.
    virtual std::string rendererName() const { return "unknown"; }
};

class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(int w = 0, int h = 0) : w_(w), h_(h) {}
    /// Only remembers the frame's size when it states one.
    void render(const eng::RenderFrame& frame) override;
    /// An opaque black image of the last size.
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override;
    void resize(int w, int h) override;
    std::string rendererName() const override { return "none (no pixels drawn)"; }

private:
    int w_, h_;
};

}  // namespace backend
