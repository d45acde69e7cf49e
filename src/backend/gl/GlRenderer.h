// The OpenGL 3.3 core renderer: draws an eng::RenderFrame into a framebuffer.
//
// Needs a current GL 3.3 core context (an SDL window's or the EGL offscreen one) for
// its whole life, destructor included; functions are loaded through libepoxy. It draws
// into framebuffer object `framebuffer`, 0 meaning the context's default framebuffer
// (a window's back buffer). The owner of the target tells it the target's size with
// resize; for an offscreen target the owner also resizes the attachments.
//
// A frame is drawn in this order:
//   1. clear to frame.clearColor;
//   2. the sky, a fullscreen pass: at night a blue-black gradient towards the horizon
//      with procedural stars fixed in world directions (they twinkle with frame.time);
//      by day a light blue gradient;
//   3. opaque meshes, lit by the ambient colour, up to 4 directional and up to 8 point
//      or spot lights (Lambert plus a little Blinn specular; LightSlots.h says which
//      lights get the slots); closed meshes are culled, flat ones drawn two-sided;
//   4. alpha and additive meshes back to front, depth write off, a small polygon
//      offset so decals on the ground do not fight with it;
//   5. particle batches as camera-facing quads, one instanced draw per batch: alpha
//      batches first, far to near, each batch's particles sorted far to near; then
//      additive batches (order-free), so thin smoke never dims the sparks. Opaque
//      batches are drawn as alpha batches. Alpha batches are lit by the same lights,
//      once per particle at its centre and mostly regardless of the side the light
//      comes from (smoke scatters): smoke is dim at night and glows round a burst's
//      flash. Additive batches are light themselves and are drawn at their own colour.
// Meshes and textures are uploaded on first use by name and kept. An unknown mesh name
// is skipped and an unknown texture name draws as plain colour; each is reported once
// on stderr.
//
// Colours are taken as they are (no sRGB conversion); additive output is
// premultiplied (colour times alpha added), and the "spark" texture also adds a
// white-hot core so bright sparks burn white at the centre and coloured at the rim.
// The target's alpha stays 1: blending never writes alpha.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/gl/LightSlots.h"
#include "backend/gl/Renderer.h"

namespace backend {

class GlRenderer final : public Renderer {
public:
    /// Compiles the shaders in the current context; nullptr and `error` on failure.
    static std::unique_ptr<GlRenderer> create(int w, int h, unsigned framebuffer, unsigned resolve,
                                              std::string* error);
    /// Deletes every GL object; the context must still be current.
    ~GlRenderer() override;

    void render(const eng::RenderFrame& frame) override;
    /// Reads the target back with glReadPixels, flipped to rows top to bottom.
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override;
    void resize(int w, int h) override;
    /// Draw into another framebuffer object (0 = default framebuffer) from the next frame;
    /// `resolve`, when not 0, is where a multisampled `framebuffer` is resolved to.
    void setFramebuffer(unsigned framebuffer, unsigned resolve = 0) {
        framebuffer_ = framebuffer;
        resolve_ = resolve;
    }

    /// What the last frame cost, for benchmarks and tests.
    struct Stats {
        int drawCalls = 0;
        int meshes = 0;
        int particles = 0;
    };
    const Stats& lastStats() const { return stats_; }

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
        float hot = 0;  // white-hot core strength for additive particles
    };
    struct InstanceBuffer {
        unsigned vao = 0, vbo = 0;
        size_t capacity = 0;  // bytes
    };

    bool init(std::string* error);
    const GpuMesh* mesh(const std::string& name);
    const GpuTexture* texture(const std::string& name);
    InstanceBuffer& instanceBuffer(size_t index);
    void drawSky(const eng::RenderFrame& f);
    void drawMeshes(const eng::RenderFrame& f, bool blended);
    void drawParticles(const eng::RenderFrame& f);
    void setLights();  // uploads lights_ to the mesh program
    void warnOnce(const std::string& what);

    int width_ = 0, height_ = 0;
    unsigned framebuffer_ = 0, resolve_ = 0;
    Program sky_, mesh_, particle_;
    unsigned emptyVao_ = 0;   // attribute-less draws (sky, and the VAO bound at rest)
    unsigned whiteTexture_ = 0;
    std::map<std::string, GpuMesh, std::less<>> meshes_;
    std::map<std::string, GpuTexture, std::less<>> textures_;
    std::vector<InstanceBuffer> instances_;
    std::vector<uint8_t> scratch_;  // sorted particle upload
    std::set<std::string> warned_;
    LightSlots lights_;  // this frame's

    Stats stats_;
};

}  // namespace backend
