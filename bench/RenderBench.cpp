// Rendering headless (EGL, llvmpipe) at 540 x 960 and 1280 x 720 for each quality
// preset, over the empty stage with 0, 10 k and 100 k particles added, against a
// clear-only frame of the same target in the same run; and the finale's busiest frame.
// Every frame is waited for with glFinish. LP_NUM_THREADS (set before the run) sets the
// rasteriser's threads; the counter lp_threads says which.
#include <benchmark/benchmark.h>
#include "backend/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "BenchClock.h"
#include "BenchStage.h"
#include "FinaleFrame.h"
#include "backend/egl/OffscreenContext.h"
#include "backend/gl/GlRenderer.h"
#include "backend/gl/Png.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/render/RenderComponents.h"

namespace bench {
namespace {

struct Target {
    std::unique_ptr<backend::OffscreenContext> context;
    std::unique_ptr<backend::GlRenderer> renderer;
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
    std::string error;

    bool ensure(int width, int height) {
        if (!context) {
            context = backend::OffscreenContext::create(&error);
            if (!context) return false;
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
            renderer = backend::GlRenderer::create(1, 1, fbo, &error);
            if (!renderer) return false;
        }
        if (w == width && h == height) return true;
        w = width, h = height;
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        renderer->resize(w, h);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

Target& target() {
    static Target t;
    return t;
}

/// The empty stage as the start-up camera sees it, with `n` particles of a show in
/// front of it: sparks on a sphere, one in ten a smoke puff.
eng::RenderFrame stageFrame(int w, int h, int n) {
    static Stage stage;
    eng::RenderFrame f = eng::gatherRenderFrame(stage.world, w, h);
    const eng::Vec3 fwd{f.view.at(2, 0), f.view.at(2, 1), f.view.at(2, 2)};
    const eng::Vec3 centre = f.cameraPosition + fwd * 40 + eng::Vec3{0, 8, 0};
    eng::ParticleBatch sparks, smoke;
    sparks.texture = "spark";
    smoke.blend = eng::BlendMode::Alpha;
    smoke.texture = "smoke";
    eng::Random rng(11);
    for (int i = 0; i < n; ++i) {
        float y = rng.range(-1.0f, 1.0f), phi = rng.range(0.0f, 6.2831853f), r = std::sqrt(1 - y * y);
        eng::ParticleVertex v;
        v.position = centre + eng::Vec3{r * std::cos(phi), y, r * std::sin(phi)} * rng.range(2.0f, 14.0f);
        v.rotation = phi;
        if (i % 10 == 9) {
            v.size = 3;
            v.color = {0.7f, 0.7f, 0.7f, 0.25f};
            smoke.particles.push_back(v);
        } else {
            v.size = 0.35f;
            v.color = {1, 0.5f + 0.5f * y, 0.2f, 1};
            sparks.particles.push_back(v);
        }
    }
    f.particles = {sparks, smoke};
    return f;
}

void render(benchmark::State& st, const eng::RenderFrame& f, eng::Quality q, unsigned skip = 0,
            const eng::QualitySettings* settings = nullptr, bool floats = true) {
    Target& t = target();
    if (!t.ensure(f.width, f.height)) {
        st.SkipWithError(("no offscreen target: " + t.error).c_str());
        return;
    }
    const eng::QualitySettings quality = settings ? *settings : eng::qualitySettings(q);
    t.renderer->setQuality(quality);
    t.renderer->skipPasses(skip);
    t.renderer->setFloatTargets(floats);
    t.renderer->render(f);  // first use builds textures and shader variants
    glFinish();
    const double cpu0 = processCpuSeconds();
    for (auto _ : st) {
        t.renderer->render(f);
        glFinish();
    }
    // Every thread's CPU time, the rasteriser's included: steadier than the wall clock
    // on a loaded machine, and what the frame costs the machine.
    st.counters["cpu_ms_all_threads"] = (processCpuSeconds() - cpu0) * 1000 / double(std::max<int64_t>(st.iterations(), 1));
    const backend::RenderStats s = t.renderer->stats();
    st.counters["draw_calls"] = s.drawCalls;
    st.counters["particle_draws"] = s.particleDraws;
    st.counters["particles"] = s.particles;
    st.counters["bytes_per_particle"] = s.particlesDrawn ? double(s.particleBytes) / s.particlesDrawn : 0;
    st.counters["particles_drawn"] = s.particlesDrawn;
    st.counters["lp_threads"] = lpThreads();
    st.counters["meshes"] = s.meshes;
    double tris = 0;
    for (const eng::MeshDraw& d : f.meshes)
        if (const eng::MeshData* m = eng::findMesh(d.mesh + ".low"); m && quality.lowDetailMeshes)
            tris += double(m->indices.size() / 3);
        else if (const eng::MeshData* m = eng::findMesh(d.mesh))
            tris += double(m->indices.size() / 3);
    st.counters["mesh_triangles"] = tris;
    // FW_BENCH_SHOTS=folder keeps each benchmark's frame as a PNG, to look at what was timed.
    if (const char* dir = std::getenv("FW_BENCH_SHOTS")) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string err, name = std::string(eng::qualityName(q)) + "_" + std::to_string(f.width) + "x" +
                               std::to_string(f.height) + "_" + std::to_string(s.particles) + "_skip" +
                               std::to_string(skip);
        if (t.renderer->readPixels(rgba, w, h)) backend::writePng(std::string(dir) + "/" + name + ".png", w, h, rgba, &err);
    }
    t.renderer->skipPasses(0);
    t.renderer->setFloatTargets(true);
}

void BM_Clear(benchmark::State& st) {
    const int w = int(st.range(0)), h = int(st.range(1));
    Target& t = target();
    if (!t.ensure(w, h)) {
        st.SkipWithError(("no offscreen target: " + t.error).c_str());
        return;
    }
    for (auto _ : st) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, w, h);
        glClearColor(0.01f, 0.01f, 0.04f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
    st.counters["lp_threads"] = lpThreads();
}
BENCHMARK(BM_Clear)->Args({540, 960})->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(0.3);

// Args: width, height, preset (0 low, 1 medium, 2 high), particles.
void BM_Render(benchmark::State& st) {
    eng::RenderFrame f = stageFrame(int(st.range(0)), int(st.range(1)), int(st.range(3)));
    render(st, f, eng::Quality(st.range(2)));
}
BENCHMARK(BM_Render)
    ->ArgsProduct({{540}, {960}, {0, 1, 2}, {0, 10000, 100000}})
    ->ArgsProduct({{1280}, {720}, {0, 1, 2}, {0, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

// The finale's busiest frame at 540 x 960 (portrait), per preset, with the preset's
// particle densities.
void BM_FinaleRender(benchmark::State& st) {
    const eng::Quality q = eng::Quality(st.range(0));
    if (finalePeakFrame(q).width == 0) runFinale(q, 45, nullptr, nullptr, nullptr);
    render(st, finalePeakFrame(q), q);
}
BENCHMARK(BM_FinaleRender)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(0.3);

// Where a frame's time goes: the same frame with passes left out (GlRenderer::Pass
// bits; 128 drops the ground, 256 draws into bytes, not half floats, 512 turns the
// glow off, 1024 draws smoke at full size). Args: scene (0 the empty stage at 1280 x 720 medium,
// 1 the finale's busiest frame at 540 x 960 low), passes skipped. Not in the table.
void BM_RenderPasses(benchmark::State& st) {
    const bool finale = st.range(0) == 1;
    const eng::Quality q = finale ? eng::Quality::Low : eng::Quality::Medium;
    if (finale && finalePeakFrame(q).width == 0) runFinale(q, 45, nullptr, nullptr, nullptr);
    eng::RenderFrame f = finale ? finalePeakFrame(q) : stageFrame(1280, 720, 0);
    const unsigned skip = unsigned(st.range(1));
    if (skip & 128)
        std::erase_if(f.meshes, [](const eng::MeshDraw& d) { return d.texture == "ground"; });
    eng::QualitySettings qs = eng::qualitySettings(q);
    if (skip & 512) qs.bloomLevels = 0;
    if (skip & 1024) qs.smokeScale = 1;
    render(st, f, q, skip & 127, &qs, !(skip & 256));
}
BENCHMARK(BM_RenderPasses)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 4, 128, 8, 16, 1024, 32, 64, 256, 512, 768, 127}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

}  // namespace
}  // namespace bench

