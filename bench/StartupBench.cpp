// Start-up to the first rendered frame, as whole processes: the game (one frame at the
// low preset, drawn offscreen with --draw every headless, shown in a window otherwise)
// against a bare probe in this program that makes the same context, clears once and
// waits for it. Median of 5 runs each, with peak memory. The peak is the child's only
// when this process is small: a spawned child's ru_maxrss counts the parent's memory
// it shared before exec, so scripts/bench.sh runs these rows in a process of their
// own. The window rows need a display (bench.sh runs under xvfb-run without one).
#include <benchmark/benchmark.h>
#include "backend/gl/GlApi.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/egl/OffscreenContext.h"

extern char** environ;

namespace bench {

/// The probes, run as `fw_bench --probe-egl|--probe-window W H`; -1 when argv is not one.
int runProbe(int argc, char** argv) {
    if (argc < 4) return -1;
    const std::string kind = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    if (kind == "--probe-egl") {
        std::string err;
        auto ctx = backend::OffscreenContext::create(&err);
        if (!ctx) return 1;
        GLuint fbo = 0, rb = 0;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        glClearColor(0.01f, 0.01f, 0.04f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        return 0;
    }
    if (kind == "--probe-window") {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_Window* win = SDL_CreateWindow("probe", 0, 0, w, h, SDL_WINDOW_OPENGL);
        SDL_GLContext gl = win ? SDL_GL_CreateContext(win) : nullptr;
        if (!gl) return 1;
        glClearColor(0.01f, 0.01f, 0.04f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(win);
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(win);
        SDL_Quit();
        return 0;
    }
    return -1;
}

namespace {

struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

Run spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    pid_t pid = 0;
    auto t0 = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return r;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakMb = double(ru.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

Run median(const std::vector<std::string>& args, int n = 5) {
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) runs.push_back(spawn(args));
    for (const Run& r : runs)
        if (!r.ok) return r;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = runs[size_t(n / 2)];
    for (const Run& r : runs) m.peakMb = std::max(m.peakMb, r.peakMb);
    return m;
}

std::string self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Arg 0: headless, 1: window.
void BM_Startup(benchmark::State& st) {
    const bool window = st.range(0) == 1;
    if (window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        st.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("fw_bench_startup_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.json").string(), script = (dir / "none.jsonl").string();
    std::ofstream(script) << "";
    std::vector<std::string> game = {FW_BINARY, "--frames", "1", "--size", "1280x720", "--quality", "low", "--prefs", prefs};
    if (!window) game.insert(game.end(), {"--headless", "--draw", "every", "--script", script});
    const std::vector<std::string> bare = {self(), window ? "--probe-window" : "--probe-egl", "1280", "720"};
    Run g, b;
    for (auto _ : st) {
        g = median(game);
        b = median(bare);
    }
    std::filesystem::remove_all(dir);
    if (!g.ok || !b.ok) {
        st.SkipWithError(!g.ok ? "the game did not start" : "the probe did not start");
        return;
    }
    st.counters["game_ms"] = g.seconds * 1000;
    st.counters["bare_ms"] = b.seconds * 1000;
    st.counters["game_peak_mb"] = g.peakMb;
    st.counters["bare_peak_mb"] = b.peakMb;
}
BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The host that answers the publisher SDK: in-process against a JVM (--host jvm),
// headless without drawing, so the difference is the JVM's start and its classes.
void BM_StartupHost(benchmark::State& st) {
    const auto dir = std::filesystem::temp_directory_path() / ("fw_bench_host_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.json").string(), script = (dir / "none.jsonl").string();
    std::ofstream(script) << "";
    std::vector<std::string> game = {FW_BINARY, "--headless", "--frames", "1", "--draw",  "none",
                                     "--script", script,       "--prefs",  prefs, "--host"};
    auto with = [&](const char* host) {
        auto a = game;
        a.push_back(host);
        return a;
    };
    Run in, jvm;
    for (auto _ : st) {
        in = median(with("inprocess"));
        jvm = median(with("jvm"));
    }
    std::filesystem::remove_all(dir);
    if (!in.ok || !jvm.ok) {
        st.SkipWithError(!in.ok ? "the in-process host did not start" : "the JVM host did not start (no JDK?)");
        return;
    }
    st.counters["inprocess_ms"] = in.seconds * 1000;
    st.counters["jvm_ms"] = jvm.seconds * 1000;
    st.counters["inprocess_peak_mb"] = in.peakMb;
    st.counters["jvm_peak_mb"] = jvm.peakMb;
}
BENCHMARK(BM_StartupHost)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
