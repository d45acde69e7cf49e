// 256 voices playing at once, looping, spread round the listener, mixed offline into
// one second of stereo at 44.1 kHz through the game's audio output in 1/60 s frames.
// The time is the process's CPU time, which is what a share of one core means: on a
// shared machine the wall time also counts the moments the mixer waits for a core.
// Counters: that share for the last second mixed, voices that got an OpenAL source, and
// voices dropped for want of one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchClock.h"
#include "backend/al/OfflineAudio.h"
#include "core/GameComponents.h"
#include "engine/assets/SoundSynth.h"

namespace bench {
namespace {

void BM_Voices(benchmark::State& st) {
    const int n = int(st.range(0));
    registerGameComponents();
    std::string why;
    auto out = backend::OfflineAudioOutput::create(44100, &why);
    if (!out) {
        st.SkipWithError(why.c_str());
        return;
    }
    eng::AudioFrame f;
    const char* clips[] = {"fuse_hiss", "sparkler_fizz", "smoke_hiss", "crackle"};
    for (int i = 0; i < n; ++i) {
        eng::Voice v;
        v.id = uint64_t(i + 1);
        v.clip = eng::findSound(clips[i % 4]);
        v.loop = true;
        v.volume = 0.05f;
        v.spatialBlend = 1;
        v.minDistance = 10;
        v.maxDistance = 350;
        const float a = float(i) * 2.39996f;
        v.position = {std::cos(a) * float(5 + i % 40), float(i % 7), std::sin(a) * float(5 + i % 40)};
        f.voices.push_back(v);
    }
    const double dt = 1.0 / 60;
    out->submit(f, dt);  // sources and buffers made
    double seconds = 0;
    for (auto _ : st) {
        const double t0 = processCpuSeconds();
        for (int k = 0; k < 60; ++k) {
            for (eng::Voice& v : f.voices) v.playhead += dt;
            out->submit(f, dt);
        }
        seconds = processCpuSeconds() - t0;
        st.SetIterationTime(seconds);
        out->clearSamples();
    }
    st.counters["core_share"] = seconds;  // CPU seconds per second of audio, last iteration
    st.counters["sources"] = double(out->mixer().sourceCount());
    st.counters["dropped"] = double(out->mixer().droppedVoices());
}
BENCHMARK(BM_Voices)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace bench
