// Row 5, our side: the largest live particle count whose frames, simulation and
// rendering together, hold 55 per second at 540 x 960 on the low preset. Run it with
// LP_NUM_THREADS=2 (scripts/bench.sh does). The show is a steady spray of sparks in
// front of the start-up camera, over black as the browser peer draws (arg 0: the night
// look, additive light, no sky, meshes or UI) or over the stage (arg 1); a frame is the
// spray's simulate and collect, the stage's gather and the render, waited for with
// glFinish. A level holds when its frames over 2 s (120 frames at 60 fps, the peer's
// window) average at most 1/55 s.
// The count goes up by half each level, then three halvings between the last level
// that held and the first that did not, as the browser peer does. FW_BENCH_VERBOSE=1
// prints each level.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"
#include "BenchStage.h"
#include "backend/egl/OffscreenContext.h"
#include "backend/gl/GlApi.h"
#include "backend/gl/GlRenderer.h"
#include "backend/gl/Png.h"
#include "engine/particles/ParticleSim.h"
#include "engine/render/RenderComponents.h"

namespace bench {
namespace {

constexpr int kW = 540, kH = 960;
constexpr int kFrames = 120;  // a level's measured frames

struct Spray {
    /// Where the spray stands: 40 m ahead of the frame's camera and 8 m up.
    static eng::Vec3 inView(const eng::RenderFrame& f) {
        const eng::Vec3 fwd{f.view.at(2, 0), f.view.at(2, 1), f.view.at(2, 2)};
        return f.cameraPosition + fwd * 40 + eng::Vec3{0, 8, 0};
    }
    eng::ParticleParams p;
    eng::ParticleSim sim{9};
    eng::Mat4 at;
    explicit Spray(int n, const eng::Vec3& centre) : at(eng::Mat4::trs(centre, eng::Quat::identity(), {1, 1, 1})) {
        p.duration = 1000;
        p.emissionRate = float(n) / 2;  // mean life 2 s: n alive
        p.lifetimeMin = 1.5f, p.lifetimeMax = 2.5f;
        p.speedMin = 3, p.speedMax = 6;
        p.sizeMin = 0.2f, p.sizeMax = 0.4f;
        p.shape = eng::EmitShape::Sphere;
        p.shapeRadius = 1;
        p.gravity = 0.3f;
        p.startColor = eng::Gradient::twoColor({1, 0.6f, 0.2f, 1}, {1, 1, 1, 1});
        p.colorOverLifetime = eng::Gradient::twoColor({1, 1, 1, 1}, {1, 1, 1, 0});
        p.maxParticles = n * 2;
        p.texture = "spark";
        sim.play();
        for (int i = 0; i < 160; ++i) sim.simulate(float(kFrame), p, at);  // past the longest life
    }
};

// One GL renderer drawing into its own 540 x 960 target, for both benchmarks, its
// context made current; null and `err` when there is no context.
backend::GlRenderer* renderer(std::string* err) {
    static auto context = backend::OffscreenContext::create(err);
    static std::unique_ptr<backend::GlRenderer> r;
    if (!context || !context->makeCurrent()) return nullptr;
    if (r) return r.get();
    GLuint fbo = 0, rb[2];
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kW, kH);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    r = backend::GlRenderer::create(kW, kH, fbo, err);
    return r.get();
}

// The renderer at the low preset, or null with the benchmark skipped and why.
backend::GlRenderer* lowRenderer(benchmark::State& st) {
    std::string err;
    backend::GlRenderer* r = renderer(&err);
    if (!r) {
        st.SkipWithError(("no offscreen renderer: " + err).c_str());
        return nullptr;
    }
    r->setQuality(eng::qualitySettings(eng::Quality::Low));
    return r;
}

// The stage's frame reduced to the sparks alone on black: the night look of light
// added to darkness, as the peer's canvas draws them.
void toBlack(eng::RenderFrame& f) {
    f.meshes.clear(), f.lights.clear(), f.particles.clear(), f.ui = nullptr;
    f.nightSky = true;
    f.clearColor = {0, 0, 0, 1};
}
constexpr unsigned kNoSky = backend::GlRenderer::SkyPass | backend::GlRenderer::StarPass;

void BM_Hold55(benchmark::State& st) {
    static Stage stage;
    backend::GlRenderer* r = lowRenderer(st);
    if (!r) return;
    const bool onStage = st.range(0) == 1;
    r->skipPasses(onStage ? 0 : kNoSky);
    const eng::RenderFrame empty = eng::gatherRenderFrame(stage.world, kW, kH);
    const eng::Vec3 centre = Spray::inView(empty);
    const double budget = 1.0 / 55;
    // Mean seconds a frame with n live particles; `live` gets the mean count.
    auto level = [&](int n, double* live) {
        Spray spray(n, centre);
        eng::ParticleBatch sparks;
        sparks.texture = "spark";
        double total = 0, count = 0;
        for (int i = -3; i < kFrames; ++i) {  // the first frames build buffers
            auto t0 = std::chrono::steady_clock::now();
            spray.sim.simulate(float(kFrame), spray.p, spray.at);
            eng::RenderFrame f = eng::gatherRenderFrame(stage.world, kW, kH);
            if (!onStage) toBlack(f);
            sparks.particles.clear();
            spray.sim.collect(spray.p, spray.at, sparks.particles);
            f.particles.push_back(sparks);
            r->render(f);
            glFinish();
            if (i < 0) continue;
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            count += double(spray.sim.count());
        }
        *live = count / kFrames;
        if (std::getenv("FW_BENCH_VERBOSE")) std::fprintf(stderr, "hold55: %d particles, %.1f ms, drawn %d of %d\n", n, total / kFrames * 1000, r->stats().particlesDrawn, r->stats().particles);
        return total / kFrames;
    };
    double bestLive = 0, bestMs = 0;
    for (auto _ : st) {
        int good = 0, bad = 0;
        double live = 0;
        for (double n = 1000; n < 4e6; n *= 1.5) {
            double s = level(int(n), &live);
            if (s > budget) {
                bad = int(n);
                break;
            }
            good = int(n), bestLive = live, bestMs = s * 1000;
        }
        for (int i = 0; bad && i < 3; ++i) {
            int mid = (good + bad) / 2;
            double s = level(mid, &live);
            if (s <= budget)
                good = mid, bestLive = live, bestMs = s * 1000;
            else
                bad = mid;
        }
    }
    r->skipPasses(0);
    st.counters["max_particles_55fps"] = bestLive;
    st.counters["frame_ms_at_max"] = bestMs;
    st.counters["lp_threads"] = lpThreads();
}
BENCHMARK(BM_Hold55)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Where a frame of the row goes: n sparks over black, rendered only, with the glow and
// composite (arg 2: 0) or without (64), as points where small (arg 3: 0) or every one a
// quad (1); wall and all-thread CPU milliseconds. FW_BENCH_PNG=DIR writes each frame there.
void BM_Hold55Frame(benchmark::State& st) {
    static Stage stage;
    backend::GlRenderer* r = lowRenderer(st);
    if (!r) return;
    r->skipPasses(kNoSky | unsigned(st.range(1)));
    r->setPointSprites(st.range(2) == 0);
    eng::RenderFrame f = eng::gatherRenderFrame(stage.world, kW, kH);
    Spray spray(int(st.range(0)), Spray::inView(f));
    toBlack(f);
    eng::ParticleBatch sparks;
    sparks.texture = "spark";
    spray.sim.collect(spray.p, spray.at, sparks.particles);
    f.particles.push_back(sparks);
    r->render(f);
    glFinish();
    const double cpu0 = processCpuSeconds();
    for (auto _ : st) {
        r->render(f);
        glFinish();
    }
    st.counters["cpu_ms_all_threads"] = (processCpuSeconds() - cpu0) * 1000 / double(std::max<int64_t>(st.iterations(), 1));
    st.counters["particles"] = double(sparks.particles.size());
    if (const char* dir = std::getenv("FW_BENCH_PNG")) {  // the frame, to look at
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (r->readPixels(rgba, w, h))
            backend::writePng(std::string(dir) + "/hold55_" + std::to_string(st.range(0)) + "_" + std::to_string(st.range(1)) +
                                  "_" + std::to_string(st.range(2)) + ".png", w, h, rgba, nullptr);
    }
    r->skipPasses(0);
    r->setPointSprites(true);
}
BENCHMARK(BM_Hold55Frame)
    ->ArgsProduct({{0, 8000, 32000}, {0, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

}  // namespace
}  // namespace bench
