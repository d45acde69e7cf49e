// The benchmark program: Google Benchmark's main, and the bare start-up probes that
// StartupBench.cpp runs as separate processes.
#include <benchmark/benchmark.h>

namespace bench {
int runProbe(int argc, char** argv);
}

int main(int argc, char** argv) {
    if (int code = bench::runProbe(argc, argv); code >= 0) return code;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
