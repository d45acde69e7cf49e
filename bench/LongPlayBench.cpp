// Long play: the frame cost once many fireworks have been placed, lit and spent.
// Placed fireworks stay in the scene, so what they leave behind must cost (almost)
// nothing per frame. Run: build/bench/fw_bench_longplay [--gtest-style filters]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "core/GameComponents.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace {

constexpr double kDt = 1.0 / 60;

/// The bundled scene after `count` random catalogue fireworks were placed at the spawn
/// point, one every 20 frames, each lit at once, and then 40 s more for the last to end.
struct SpentShow {
    eng::World world;
    double setupSeconds = 0;
    explicit SpentShow(int count) {
        auto t0 = std::chrono::steady_clock::now();
        eng::resetLogSinks(false);
        registerGameComponents();
        eng::random().reseed(11);
        eng::loadSceneFile(world, std::string(FW_ASSET_DIR) + "/scene.json");
        world.step(kDt);
        eng::Random pick(5);
        for (int i = 0; i < count; ++i) {
            auto* pc = PyrotechnicsController::Instance();
            if (!pc) break;
            int id = 1 + int(pick.range(0, 18));
            if (!pc->GetPyroPrefById(id)) id = 1;
            pc->SelectAndSpawnPref(id);
            if (Pyrotechnics* p = pc->SpawnedPyro()) p->activ = true;
            for (int f = 0; f < 20; ++f) world.step(kDt);
        }
        for (int f = 0; f < 40 * 60; ++f) world.step(kDt);
        setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

/// One show per count for the whole run: the benchmark calls its function several
/// times while it settles the iteration count, and setting up 500 takes most of a minute.
SpentShow& showOf(int count) {
    static std::map<int, std::unique_ptr<SpentShow>> shows;
    if (!shows.count(count)) {
        shows.clear();  // one world at a time: the current world is the newest
        shows[count] = std::make_unique<SpentShow>(count);
    }
    return *shows[count];
}

void BM_FrameAfterSpentFireworks(benchmark::State& st) {
    SpentShow& show = showOf(int(st.range(0)));
    for (auto _ : st) show.world.step(kDt);
    st.counters["fireworks"] = double(st.range(0));
    st.counters["roots"] = double(show.world.roots().size());
    // What a frame still visits: behaviours with hooks, live emitters, playing sources.
    st.counters["updating"] = double(show.world.updateListSize());
    st.counters["emitters"] = double(show.world.liveEmitters().size());
    st.counters["sources"] = double(show.world.audio().playingSources().size());
    st.counters["setup_s"] = show.setupSeconds;
}
BENCHMARK(BM_FrameAfterSpentFireworks)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
