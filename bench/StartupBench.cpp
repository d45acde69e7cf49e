// Start-up to the first rendered frame, as whole processes: the game (one frame at the
// low preset, drawn offscreen with --draw every headless, shown in a window otherwise)
// against a bare probe in this program that makes the same context, clears once and
// waits for it. Median of 5 runs each, with peak memory. The peak is the child's only
// when this process is small: a spawned child's ru_maxrss counts the parent's memory
// it shared before exec, so scripts/bench.sh runs these rows in a process of their
// own. The window rows need a display (bench.sh runs under xvfb-run without one).
//
// The driver keeps compiled shaders in an on-disk cache, and a start-up with it warm
// takes about half as long. The runs use a cache folder of the benchmark's own, filled
// by one run first, so the figures are warm whatever the user's cache holds; the
// headless row also times cold starts, each with an empty cache folder.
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
#include <functional>
#include <string>
#include <string_view>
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

/// Variables the child gets on top of this process's environment, as NAME=value.
using Env = std::vector<std::string>;

Run spawn(const std::vector<std::string>& args, const Env& extra) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
            return v.substr(0, v.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1);
        });
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& x : extra) envp.push_back(const_cast<char*>(x.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    pid_t pid = 0;
    auto t0 = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return r;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakMb = double(ru.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

/// The median run of n (by time) with the largest peak; `env` is asked before each run.
Run median(const std::vector<std::string>& args, const std::function<Env(int)>& env, int n = 5) {
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) runs.push_back(spawn(args, env(i)));
    for (const Run& r : runs)
        if (!r.ok) return r;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = runs[size_t(n / 2)];
    for (const Run& r : runs) m.peakMb = std::max(m.peakMb, r.peakMb);
    return m;
}

/// A benchmark's own folder: the game's settings, an empty script and the shader
/// cache the warm runs share. Removed with the benchmark.
struct Scratch {
    std::filesystem::path dir;
    std::string prefs, script;
    explicit Scratch(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir);
        prefs = (dir / "prefs.json").string();
        script = (dir / "none.jsonl").string();
        std::ofstream(script) << "";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// The shared cache folder, warm after the first run that uses it.
    Env warmCache() const { return {"MESA_SHADER_CACHE_DIR=" + (dir / "shaders").string()}; }
    /// An empty cache folder for run i.
    Env coldCache(int i) const { return {"MESA_SHADER_CACHE_DIR=" + (dir / ("cold" + std::to_string(i))).string()}; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

std::string self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Arg 0: headless, 1: window.
void BM_Startup(benchmark::State& st) {
    const bool window = st.range(0) == 1;
    if (window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        st.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Scratch scratch("fw_bench_startup");
    std::vector<std::string> game = {FW_BINARY, "--frames", "1", "--size", "1280x720", "--quality", "low",
                                     "--prefs", scratch.prefs};
    if (!window) game.insert(game.end(), {"--headless", "--draw", "every", "--script", scratch.script});
    const std::vector<std::string> bare = {self(), window ? "--probe-window" : "--probe-egl", "1280", "720"};
    auto warm = [&](int) { return scratch.warmCache(); };
    Run g, b, cold;
    for (auto _ : st) {
        spawn(game, scratch.warmCache());  // fills the cache
        g = median(game, warm);
        b = median(bare, warm);
        if (!window) cold = median(game, [&](int i) { return scratch.coldCache(i); });
    }
    if (!g.ok || !b.ok || (!window && !cold.ok)) {
        st.SkipWithError(!b.ok ? "the probe did not start" : "the game did not start");
        return;
    }
    st.counters["game_ms"] = g.seconds * 1000;
    st.counters["bare_ms"] = b.seconds * 1000;
    st.counters["game_peak_mb"] = g.peakMb;
    st.counters["bare_peak_mb"] = b.peakMb;
    if (!window) {
        st.counters["cold_ms"] = cold.seconds * 1000;
        st.counters["cold_peak_mb"] = cold.peakMb;
    }
}
BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The host that answers the publisher SDK: in-process against a JVM (--host jvm),
// headless without drawing, so the difference is the JVM's start and its classes.
void BM_StartupHost(benchmark::State& st) {
    Scratch scratch("fw_bench_host");
    auto with = [&](const char* host) {
        return std::vector<std::string>{FW_BINARY, "--headless", "--frames", "1",   "--draw", "none",
                                        "--script", scratch.script, "--prefs", scratch.prefs, "--host", host};
    };
    auto env = [](int) { return Env{}; };
    Run in, jvm;
    for (auto _ : st) {
        in = median(with("inprocess"), env);
        jvm = median(with("jvm"), env);
    }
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
