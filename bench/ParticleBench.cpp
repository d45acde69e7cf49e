// Particle update against two probes over the same footprint, one thread: a STREAM
// triad (the memory bandwidth) and a plain structure-of-arrays update (what a
// hand-written loop does with the same quantities). Counters: particles per second
// and bytes per second, so the table can divide one by the other.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/particles/ParticleSim.h"

namespace {

// Bytes a live particle occupies in ParticleSim: eleven floats and a colour.
constexpr size_t kFootprint = 11 * sizeof(float) + sizeof(eng::Color);

void BM_Triad(benchmark::State& st) {
    // Three arrays as large, together, as n particles.
    const size_t n = size_t(st.range(0)) * kFootprint / (3 * sizeof(float));
    std::vector<float> a(n, 0), b(n, 1), c(n, 2);
    const float s = 0.5f;
    for (auto _ : st) {
        float* __restrict pa = a.data();
        const float* __restrict pb = b.data();
        const float* __restrict pc = c.data();
        for (size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
        benchmark::ClobberMemory();
    }
    st.counters["bytes_per_s"] = benchmark::Counter(double(n) * 3 * sizeof(float), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Triad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The probe: the same semi-implicit Euler step and life test over the same arrays,
// written as one plain loop with no emitter around it.
void BM_SoaProbe(benchmark::State& st) {
    const size_t n = size_t(st.range(0));
    std::vector<float> px(n), py(n), pz(n), vx(n, 1), vy(n, 2), vz(n, 3), rot(n), spin(n, 1), age(n), life(n, 1e9f),
        size(n, 1);
    std::vector<eng::Color> color(n);
    const float h = 1.0f / 60, gy = -9.81f * h, damp = 0.99f;
    size_t dead = 0;
    for (auto _ : st) {
        for (size_t i = 0; i < n; ++i) {
            vx[i] *= damp;
            vy[i] = (vy[i] + gy) * damp;
            vz[i] *= damp;
            px[i] += vx[i] * h;
            py[i] += vy[i] * h;
            pz[i] += vz[i] * h;
            rot[i] += spin[i] * h;
            age[i] += h;
        }
        for (size_t i = 0; i < n; ++i) dead += age[i] >= life[i];
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(dead);
    st.counters["particles_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes_per_s"] = benchmark::Counter(double(n * kFootprint), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SoaProbe)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The engine's update: n live particles, no emission, gravity and drag.
void BM_ParticleUpdate(benchmark::State& st) {
    const int n = int(st.range(0));
    eng::ParticleParams p;
    p.looping = false;
    p.emissionRate = 0;
    p.lifetimeMin = p.lifetimeMax = 1e9f;
    p.shape = eng::EmitShape::Sphere;
    p.gravity = 1;
    p.drag = 0.6f;
    p.maxParticles = n;
    eng::ParticleSim sim(3);
    sim.emit(n, p, eng::Mat4::identity());
    for (auto _ : st) {
        sim.simulate(1.0f / 60, p, eng::Mat4::identity());
        benchmark::ClobberMemory();
    }
    if (sim.count() != size_t(n)) st.SkipWithError("particles died");
    st.counters["particles_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes_per_s"] = benchmark::Counter(double(size_t(n) * kFootprint), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParticleUpdate)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
