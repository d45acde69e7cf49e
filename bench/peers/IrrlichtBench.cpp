// The full particle frame against Irrlicht's CPU particle system, one thread each, with
// the same steady show: n live particles from a sphere, 5 m/s outward, 1.5-2.5 s lives,
// gravity, colours fading out and sizes growing over their lives. A frame is 1/60 s of
// emission, forces, colour and size over lifetime, removal of the dead and the draw data:
// our ParticleSim::simulate and collect (the 20-byte records the renderer uploads as
// they are); Irrlicht's scene manager's drawAll on its null video driver (animate, which
// emits, affects and removes, then render, which builds the camera-facing quads). Irrlicht's particles use
// 16-bit indices, so its show is split over systems of at most 16,000 particles.
// Counter: particles_per_s, live particles times frames per second of wall time.
#include <benchmark/benchmark.h>

#include <vector>

#include "IrrlichtShow.h"
#include "engine/math/Mat4.h"
#include "engine/particles/ParticleSim.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr int kWarmFrames = 170;  // past the longest life, so the count is steady

void BM_EngineParticleFrame(benchmark::State& st) {
    const int n = int(st.range(0));
    eng::ParticleParams p;
    p.looping = true;
    p.duration = 1000;
    p.emissionRate = float(n) / 2.0f;  // mean life 2 s: n alive
    p.lifetimeMin = 1.5f, p.lifetimeMax = 2.5f;
    p.speedMin = p.speedMax = 5;
    p.sizeMin = 0.2f, p.sizeMax = 0.4f;
    p.shape = eng::EmitShape::Sphere;
    p.shapeRadius = 1;
    p.gravity = 0.3f;
    p.startColor = eng::Gradient::twoColor({1, 0.6f, 0.2f, 1}, {1, 1, 1, 1});
    p.colorOverLifetime = eng::Gradient::twoColor({1, 1, 1, 1}, {0, 0, 0, 0});
    p.sizeOverLifetimeStart = 1, p.sizeOverLifetimeEnd = 2;
    p.maxParticles = n * 2;
    eng::ParticleSim sim(5);
    const eng::Mat4 at = eng::Mat4::identity();
    std::vector<eng::PackedParticle> draw;
    sim.play();
    for (int i = 0; i < kWarmFrames; ++i) sim.simulate(float(kFrameMs / 1000), p, at);
    size_t live = 0;
    for (auto _ : st) {
        sim.simulate(float(kFrameMs / 1000), p, at);
        draw.clear();
        sim.collect(p, at, draw);
        live += draw.size();
        benchmark::ClobberMemory();
    }
    st.counters["particles"] = double(sim.count());
    st.counters["particles_per_s"] = benchmark::Counter(double(live), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineParticleFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IrrlichtParticleFrame(benchmark::State& st) {
    IrrlichtShow show(int(st.range(0)));
    if (!show.ok()) {
        st.SkipWithError("no Irrlicht null device");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) show.frame();
    size_t live = 0;
    for (auto _ : st) {
        live += size_t(show.frame());
        benchmark::ClobberMemory();
    }
    st.counters["particles"] = double(show.frame());
    st.counters["particles_per_s"] = benchmark::Counter(double(live), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IrrlichtParticleFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
