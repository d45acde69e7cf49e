// What the benchmarks read off the process besides the wall clock.
#pragma once
#include <cstdlib>
#include <ctime>

namespace bench {

/// CPU seconds of every thread of the process so far (a rasteriser's or a mixer's
/// included): steadier than the wall clock on a loaded machine.
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

/// The rasteriser threads asked for with LP_NUM_THREADS; 0 when not set (all of them).
inline double lpThreads() {
    const char* v = std::getenv("LP_NUM_THREADS");
    return v ? std::atof(v) : 0;
}

}  // namespace bench
