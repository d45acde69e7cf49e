// The OpenGL 3.3 core renderer: draws an eng::RenderFrame into a framebuffer.
//
// Needs a current GL 3.3 core context (an SDL window's or the EGL offscreen one) for
// its whole life, destructor included; functions are loaded through libepoxy. Its
// output is framebuffer object `framebuffer`, 0 meaning the context's default
// framebuffer (a window's back buffer). The owner of the output tells it the size
// with resize; for an offscreen output the owner also resizes the attachments.
//
// A frame is drawn into the post chain's scene target (GlPost.h): half floats where
// the context allows, smaller by the quality's render scale, multisampled at its
// samples; the chain's glow (the quality's bloom levels) and tone-mapped composite
// put it into the output at full size (at a reduced scale, the composite is made at
// that size and copied up). Only when no
// target of its own can be made does the frame go straight into the output, unglowed.
// The output is left bound with the full-size viewport, so overlays drawn after
// render() land at full resolution.
//
// A frame is drawn in this order:
//   1. clear to frame.clearColor;
//   2. the sky: a dome coloured per vertex (blue-black towards the horizon at night,
//      blue by day) and, at night, star points fixed in world directions that
//      twinkle with frame.time, and the moon, a disc where the strongest directional
//      light comes from; next to nothing per pixel;
//   3. opaque meshes, instanced: one draw per mesh shape and material look (texture,
//      lit, highlight, winding), lit by the ambient colour, up to 4 directional (their
//      diffuse light per vertex) and the quality's cap of point or spot lights, the
//      strongest (LightSlots.h), which lend surfaces only 40% of their own colour so
//      a burst's pool on the ground stays near neutral; materials with a highlight strength of 0.05 or less
//      get no highlights; closed meshes are culled, flat ones drawn two-sided; every
//      mesh fades with distance into the sky's horizon colour (fog); each look has a
//      program of its own (lit, highlights, the frame's point lights rounded up, and
//      whether it has a texture to read), made
//      on first use, so a pixel pays for the lighting it gets and no more; at the
//      low preset a mesh with a low-detail twin in the library ("cylinder.low") is
//      drawn as that twin;
//   4. alpha and additive meshes back to front, depth write off, a small polygon
//      offset so decals on the ground do not fight with it; neighbours that share a
//      look still share a draw;
//   5. all particles in at most three draws from one buffer of 20 bytes per particle,
//      their textures layers of one array: the alpha ones (smoke; opaque batches count
//      as alpha) sorted far to near, then the additive ones (order-free), so thin
//      smoke never dims the sparks. Alpha particles are lit by the same lights, once
//      per particle at its centre and mostly regardless of the side the light comes
//      from (smoke scatters); additive ones are light themselves. At a smoke scale
//      below 1 (the low preset) the alpha draw goes into a smaller target of its own,
//      its depth copied down from the scene's, and is laid over the scene (premultiplied,
//      bilinear) before the additive draw: three draws then;
// Meshes and textures are uploaded on first use by name and kept. An unknown mesh name
// is skipped and an unknown texture name draws as plain colour (particles: a soft
// disc); each is reported once on stderr.
//
// Colours are taken as they are (no sRGB conversion), and come out as they went in up
// to the tone curve's knee; particle colours are stored in bytes, so they clip at 1. Additive output is premultiplied (colour times alpha
// added), and the "spark" and "crackle" textures also add a white-hot core so bright
// sparks burn white at the centre and coloured at the rim; "crackle" sprites flicker,
// each on its own beat (a hash of its place in the draw and the frame time). By day
// additive sprites also cover part of what is behind them, so they keep their colour
// on the bright sky. The target's alpha stays 1: blending never writes alpha.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/gl/GlPost.h"
#include "backend/gl/GlUiPass.h"
#include "backend/gl/LightSlots.h"
#include "backend/gl/Renderer.h"

namespace backend {

class GlRenderer final : public Renderer {
public:
    /// Compiles the shaders in the current context; nullptr and `error` on failure.
    static std::unique_ptr<GlRenderer> create(int w, int h, unsigned framebuffer, std::string* error);
    /// Deletes every GL object; the context must still be current.
    ~GlRenderer() override;

    void render(const eng::RenderFrame& frame) override;
    /// Reads the output back with glReadPixels, flipped to rows top to bottom.
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override;
    void resize(int w, int h) override;
    void setQuality(const eng::QualitySettings& q) override { quality_ = q; }
    RenderStats stats() const override { return stats_; }
    bool isSoftware() const override { return software_; }
    void setFloatTargets(bool on) override { post_->setFloatAllowed(on); }
    void setPointSprites(bool on) override { pointSprites_ = on; }
    /// Draw into another framebuffer object (0 = default framebuffer) from the next frame.
    void setFramebuffer(unsigned framebuffer) { framebuffer_ = framebuffer; }
    /// The driver's name of the rasteriser, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    std::string rendererName() const override { return rendererName_; }

    const RenderStats& lastStats() const { return stats_; }

    /// Passes a benchmark leaves out to time the rest; none in the game.
    enum Pass : unsigned { SkyPass = 1, StarPass = 2, OpaquePass = 4, BlendedPass = 8, SmokePass = 16, SparkPass = 32, PostPass = 64 };
    void skipPasses(unsigned mask) { skip_ = mask; }

private:
    GlRenderer() = default;
    struct Program {
        unsigned id = 0;
        std::map<std::string, int, std::less<>> uniforms;
        int loc(const char* name);
    };
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        bool closed = true;
    };
    struct GpuTexture {
        unsigned id = 0;
    };
    // A buffer written once a frame: its store grows, and is otherwise only
    // invalidated on mapping, so the driver need not wait for the last frame's draws.
    struct StreamBuffer {
        unsigned vbo = 0;
        size_t capacity = 0;  // bytes
        void* map(size_t bytes);
        void unmap();
#ifdef __EMSCRIPTEN__
        std::vector<uint8_t> staging;  // WebGL 2 maps no buffers: the frame writes here, unmap() uploads it
        size_t mapped = 0;
#endif
    };

    bool init(std::string* error);
    void buildSky();
    const GpuMesh* mesh(const std::string& name);
    const GpuTexture* texture(const std::string& name);
    int particleLayer(const std::string& name);
    void buildParticleArray();
    void drawSky(const eng::RenderFrame& f, float pointScale);
    void drawMeshes(const eng::RenderFrame& f, bool blended);
    void drawParticles(const eng::RenderFrame& f);
    float pointSpriteMax();  // widest sprite drawn as a point, in target pixels; 0: none
    bool beginSmallSmoke();  // binds the smoke target with the scene's depth; false: draw in place
    void endSmallSmoke();    // lays the smoke over the scene and binds the scene again
    Program* meshProgram(bool lit, bool shiny, int pointLights, bool textured, std::string* error = nullptr);
    void setFrameUniforms(Program& p, const eng::RenderFrame& f);  // lights_, camera, fog
    void warnOnce(const std::string& what);

    int width_ = 0, height_ = 0;
    unsigned framebuffer_ = 0;
    eng::QualitySettings quality_;
    std::string rendererName_;
    bool software_ = false;
    int maxSamples_ = 1;  // of this context
    Program sky_, star_, particle_, particlePoints_, smokeComposite_;
    // Smoke's own target at the quality's smoke scale; its colour a texture the
    // composite samples, its depth a copy of the scene's, made smaller.
    struct SmokeTarget {
        unsigned fbo = 0, color = 0, depth = 0;
        int w = 0, h = 0;
        bool asFloat = false, ok = false;
    } smoke_;
    int sceneFbo_ = 0, sceneW_ = 0, sceneH_ = 0;  // where the frame is drawn, for the smoke pass
    // The mesh program of each look (lit, shiny, point-light bucket), made on first use.
    std::map<int, Program> meshPrograms_;
    unsigned emptyVao_ = 0;  // the VAO bound at rest
    unsigned skyVao_ = 0, skyVbo_ = 0, skyIbo_ = 0, starVao_ = 0, starVbo_ = 0;
    int skyIndexCount_ = 0, starCount_ = 0;
    unsigned whiteTexture_ = 0;
    std::map<std::string, GpuMesh, std::less<>> meshes_;
    std::map<std::string, GpuTexture, std::less<>> textures_;
    StreamBuffer meshInstances_, particleBuffer_;
    unsigned particleVao_ = 0, particleArray_ = 0;
    unsigned particlePointVao_ = 0;  // the same attributes, one vertex a particle
    float pointMax_ = -1;            // pointSpriteMax(), once asked
    float layerHot_[16] = {}, layerFlicker_[16] = {};  // per layer of the particle array
    std::vector<std::string> layerNames_;  // layer 1.. of the particle array; 0 is the soft disc
    bool layersDirty_ = true;
    std::vector<std::pair<float, uint64_t>> sortKeys_;
    std::set<std::string> warned_;
    LightSlots lights_;  // this frame's
    std::unique_ptr<GlUiPass> ui_;  // the UI over the scene
    std::unique_ptr<GlPost> post_;  // the scene's target, glow and tone mapping

    RenderStats stats_;
    unsigned skip_ = 0;  // Pass bits
    bool pointSprites_ = true;
};

}  // namespace backend
