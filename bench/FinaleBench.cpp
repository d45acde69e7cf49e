// The finale: every catalogue firework plus four finale cakes lit at once, seed 7 and
// 1/60 s frames, through the real frame pipeline with nothing drawn. Counters: the mean
// and 99th percentile of a frame's wall time, the peak particle and object counts.
// Every particle is emitted (the high preset's densities). The busiest frame is kept
// for the render rows (RenderBench.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "BenchStage.h"
#include "FinaleFrame.h"
#include "engine/render/RenderComponents.h"

namespace bench {

eng::RenderFrame& finalePeakFrame(eng::Quality q) {
    static eng::RenderFrame f[3];
    return f[int(q)];
}

void runFinale(eng::Quality q, int seconds, std::vector<double>* frameTimes, size_t* peakParticles,
               size_t* peakObjects) {
    Stage s;
    const eng::QualitySettings qs = eng::qualitySettings(q);
    s.world.renderSettings().particleDensity = qs.emission;
    s.world.renderSettings().smokeDensity = qs.smoke;
    s.lightTheFinale();
    size_t best = 0;
    const int frames = seconds * 60;
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        s.world.step(kFrame);
        auto t1 = std::chrono::steady_clock::now();
        if (frameTimes) frameTimes->push_back(std::chrono::duration<double>(t1 - t0).count());
        if (i % 10 != 0) continue;
        size_t n = s.particles();
        if (peakObjects) *peakObjects = std::max(*peakObjects, s.objects());
        if (n > best) {
            best = n;
            finalePeakFrame(q) = eng::gatherRenderFrame(s.world, 540, 960);
            finalePeakFrame(q).ui = nullptr;  // the world's, gone with it; the scene is what is timed
        }
    }
    if (peakParticles) *peakParticles = best;
}

namespace {

void BM_Finale(benchmark::State& st) {
    std::vector<double> times;
    size_t peakParticles = 0, peakObjects = 0;
    for (auto _ : st) runFinale(eng::Quality::High, 45, &times, &peakParticles, &peakObjects);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / double(std::max<size_t>(times.size(), 1));
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    st.counters["mean_frame_ms"] = mean * 1000;
    st.counters["p99_frame_ms"] = p99 * 1000;
    st.counters["peak_particles"] = double(peakParticles);
    st.counters["peak_objects"] = double(peakObjects);
    st.counters["frames"] = double(times.size());
}
BENCHMARK(BM_Finale)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
