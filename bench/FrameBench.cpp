// Speed of the frame: the simulation of a rocket show, the particle simulation at
// large counts, and an offscreen render of a busy frame on the software rasteriser.
// Run: cmake -DFW_BENCH=ON ... && build/bench/fw_bench
#include <benchmark/benchmark.h>

#include "backend/egl/OffscreenContext.h"
#include "core/GameComponents.h"
#include "engine/assets/SceneLoader.h"
#include "engine/particles/ParticleSim.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace {

// A world with the bundled scene whose rocket has been lit and is `frames` into its show.
struct Show {
    eng::World world;
    Show(int frames) {
        eng::resetLogSinks(false);
        registerGameComponents();
        eng::random().reseed(7);
        eng::loadSceneFile(world, std::string(FW_ASSET_DIR) + "/scene.json");
        world.step(1.0 / 60);
        if (auto* r = world.find("Rocket"))
            if (auto* p = r->componentByType("Pyrotechnics"))
                if (auto* h = dynamic_cast<eng::PointerDownHandler*>(p)) h->onPointerDown({});
        for (int i = 0; i < frames; ++i) world.step(1.0 / 60);
    }
};

// The whole 15 s show from the tap, every frame through every stage but drawing.
void BM_RocketShow(benchmark::State& st) {
    const int frames = 900;
    for (auto _ : st) {
        st.PauseTiming();
        Show show(0);
        st.ResumeTiming();
        for (int i = 0; i < frames; ++i) show.world.step(1.0 / 60);
        st.PauseTiming();
        auto* r = show.world.find("Rocket");
        if (!r || r->transform().position().y > -1) st.SkipWithError("the rocket did not burst");
        st.ResumeTiming();
    }
    st.counters["frames"] = frames;
}
BENCHMARK(BM_RocketShow)->Unit(benchmark::kMillisecond);

void BM_ParticleSim(benchmark::State& st) {
    eng::ParticleParams p;
    p.looping = true;
    p.lifetimeMin = p.lifetimeMax = 2;
    p.emissionRate = float(st.range(0)) / 2;
    p.shape = eng::EmitShape::Sphere;
    p.gravity = 0.3f;
    p.drag = 1;
    p.maxParticles = int(st.range(0)) + 100;
    p.colorOverLifetime = eng::Gradient::twoColor({1, 1, 1, 1}, {1, 0.5f, 0.2f, 0});
    eng::ParticleSim sim(3);
    sim.play();
    eng::Mat4 m;
    for (int i = 0; i < 150; ++i) sim.simulate(1.0f / 60, p, m);
    std::vector<eng::ParticleVertex> out;
    for (auto _ : st) {
        sim.simulate(1.0f / 60, p, m);
        out.clear();
        sim.collect(p, m, out);
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["particles"] = double(sim.particles().size());
}
BENCHMARK(BM_ParticleSim)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RenderBurstFrame(benchmark::State& st) {
    Show show(470);  // just after the burst
    std::string err;
    auto r = backend::OffscreenContext::createOffscreenRenderer(960, 540, &err, 1);
    if (!r) {
        st.SkipWithError(err.c_str());
        return;
    }
    show.world.input().setScreenSize(960, 540);
    eng::RenderFrame f = eng::gatherRenderFrame(show.world, 960, 540);
    std::vector<uint8_t> px;
    int w, h;
    r->render(f);  // first use builds shaders and textures
    r->readPixels(px, w, h);
    for (auto _ : st) {
        r->render(f);
        r->readPixels(px, w, h);
    }
    size_t n = 0;
    for (auto& b : f.particles) n += b.particles.size();
    st.counters["particles"] = double(n);
}
BENCHMARK(BM_RenderBurstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
