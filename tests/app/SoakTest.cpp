// The seeded random player: taps, drags, pinches, mouse orbits and scrolls, keys,
// catalogue picks and native callbacks drive the headless game (no drawing) for a
// stretch of game time. No crash, no error in the log, and bounded memory; the seed
// of a failure reproduces it. FW_SOAK_MINUTES (default 3) and FW_SOAK_SEED (fixed by default) set the run;
// scripts/soak.sh runs the hour.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The size must agree with the "--size" argument passed to the game below, because taps and drags
// are drawn in these pixels. Pick ids are drawn from 1 to kCatalogue inclusive.
constexpr int kWidth = 640, kHeight = 360, kCatalogue = 18;

/// A script of random play, one action every few frames, for `frames` frames.
std::string randomPlay(uint64_t seed, int frames) {
    // Every random choice comes from this one generator, so adding, removing or reordering a draw
    // changes the rest of the script for a given seed. The standard fixes the engine's numbers but
    // not those of the distributions, so another standard library may give another script for the
    // same seed.
    std::mt19937_64 rng(seed);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::ostringstream out;
    auto line = [&](int at, const nlohmann::json& j) {
        nlohmann::json l = j;
        l["at"] = at;
        out << l.dump() << "\n";
    };
    // Puts all the fingers of one frame in a single line, so a pinch moves both at once.
    auto touch = [&](int at, const std::vector<std::tuple<int, const char*, double, double>>& ts) {
        nlohmann::json list = nlohmann::json::array();
        for (auto& [id, phase, x, y] : ts) list.push_back({{"id", id}, {"phase", phase}, {"x", x}, {"y", y}});
        line(at, {{"do", "touch"}, {"touches", list}});
    };
    // Well-formed messages are mixed with broken ones: missing fields, bare separators, a negative
    // number and one too large for a signed 64-bit integer. The pick(0, 7) below must follow the
    // length of this list.
    const char* callbacks[] = {"banner#0#0#0#0#0", "level_fail#1", "skin_mfzs#0#12.5#sid#agent#1", "#", "", "###########",
                               "mini_video#-1#x#y", "exit_game#9999999999999999999"};
    // The far negative lastPick lets the first pick through without the 600-frame wait.
    int at = 1, lastPick = -100000;
    // The longest action ends 34 frames after it starts, so stopping 60 frames early lets each one
    // finish within the run. With 60 frames or fewer the script is empty.
    while (at < frames - 60) {
        int move = pick(0, 9);
        // A pick drawn too soon after the last one falls through to the snapshot branch at the
        // end.
        if (move <= 1 && at - lastPick >= 600) {  // a catalogue pick, lit by a tap where it stands
            lastPick = at;
            // A player first closes what is open: an ad's close box, then the exit panel's
            // continue (pixel spots at 640x360; taps on nothing there are harmless).
            line(at, {{"do", "tap"}, {"x", 393}, {"y", 294}});
            line(at + 2, {{"do", "tap"}, {"x", 357}, {"y", 148}});
            at += 4;
            line(at, {{"do", "pick"}, {"id", pick(1, kCatalogue)}});
            // Since at has moved on by 4, this tap comes 34 frames after the first closing tap,
            // within 8 pixels of (320, 198).
            line(at + 30, {{"do", "tap"}, {"x", kWidth / 2 + uni(-8, 8)}, {"y", kHeight * 0.55 + uni(-8, 8)},
                           {"with", pick(0, 1) ? "touch" : "mouse"}});
        } else if (move == 2) {
            line(at, {{"do", "tap"}, {"x", uni(0, kWidth)}, {"y", uni(0, kHeight)}, {"with", pick(0, 1) ? "touch" : "mouse"}});
        } else if (move == 3) {  // a one-finger drag
            double x = uni(0, kWidth), y = uni(0, kHeight);
            touch(at, {{0, "began", x, y}});
            int steps = pick(2, 20);
            // The finger walks from its last position and isn't held inside the window, so a drag
            // may leave the screen.
            for (int i = 1; i <= steps; ++i) touch(at + i, {{0, "moved", x += uni(-30, 30), y += uni(-30, 30)}});
            touch(at + steps + 1, {{0, "ended", x, y}});
        } else if (move == 4) {  // a pinch
            double cx = kWidth / 2.0, cy = kHeight / 2.0, d = uni(20, 150), grow = uni(-8, 8);
            touch(at, {{0, "began", cx - d, cy}, {1, "began", cx + d, cy}});
            int steps = pick(2, 20);
            for (int i = 1; i <= steps; ++i) {
                // The floor of 1 keeps the fingers from crossing: from d = 20 with grow = -8 it
                // goes 12, 4, 1, 1.
                d = std::max(1.0, d + grow);
                touch(at + i, {{0, "moved", cx - d, cy}, {1, "moved", cx + d, cy}});
            }
            touch(at + steps + 1, {{0, "ended", cx - d, cy}, {1, "ended", cx + d, cy}});
        } else if (move == 5) {  // a mouse orbit and a scroll
            double x = uni(0, kWidth), y = uni(0, kHeight);
            line(at, {{"do", "mouse"}, {"x", x}, {"y", y}, {"left", "down"}});
            line(at + 1, {{"do", "mouse"}, {"x", x + uni(-100, 100)}, {"y", y + uni(-100, 100)}, {"left", "held"}});
            line(at + 2, {{"do", "mouse"}, {"x", x}, {"y", y}, {"left", "up"}, {"scroll", uni(-3, 3)}});
        } else if (move == 6) {
            static const char* keys[] = {"Escape", "D", "M", "LeftShift", "Space", "1"};
            const char* k = keys[pick(0, 5)];
            line(at, {{"do", "key"}, {"key", k}, {"state", "down"}});
            line(at + pick(1, 10), {{"do", "key"}, {"key", k}, {"state", "up"}});
        } else if (move == 7) {
            line(at, {{"do", "native"}, {"object", "ADManager"}, {"method", "VideoCallBack"}, {"arg", callbacks[pick(0, 7)]}});
        } else {
            line(at, {{"do", "snapshot"}});
        }
        // The gap can be shorter than a gesture, so actions may overlap and lines aren't strictly
        // sorted by "at".
        at += pick(5, 60);
    }
    return out.str();
}

TEST(Soak, RandomPlayRunsCleanWithBoundedMemory) {
    const char* m = std::getenv("FW_SOAK_MINUTES");
    // Text that isn't a number reads as 0 and so gives the default, as do zero and negative
    // values.
    const double minutes = m && std::atof(m) > 0 ? std::atof(m) : 3;
    const char* s = std::getenv("FW_SOAK_SEED");
    // A fixed seed by default keeps CI repeatable; scripts/soak.sh draws a new one.
    const uint64_t seed = s && *s ? std::strtoull(s, nullptr, 10) : 20261225;
    // Game time is counted at 60 frames a second: 3 minutes are 10800 frames.
    const int frames = int(minutes * 3600);
    const char* tmp = std::getenv("FW_TEST_TMP");
    // The process id keeps runs side by side apart; the removal below clears what an earlier
    // process with the same id left.
    fs::path dir = fs::path(tmp && *tmp ? tmp : fs::temp_directory_path().string()) / ("soak-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the game starts.
    std::ofstream(dir / "play.jsonl") << randomPlay(seed, frames);
    const std::string repro = "reproduce with FW_SOAK_SEED=" + std::to_string(seed) + " FW_SOAK_MINUTES=" + std::to_string(minutes);

    std::vector<std::string> args = {FW_BINARY, "--headless", "--draw", "none", "--size", "640x360",
                                     "--frames", std::to_string(frames), "--seed", std::to_string(seed),
                                     "--script", (dir / "play.jsonl").string(), "--trace", (dir / "trace.jsonl").string(),
                                     "--prefs", (dir / "prefs.json").string()};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The pointers refer to the strings in args, which stay alive until exec replaces the
        // process; exec needs the closing null.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen((dir / "output.txt").c_str(), "w", stdout);
        std::freopen((dir / "output.txt").c_str(), "a", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // wait4 reports the usage of this one child, so the memory peak is the game's and not the
    // test's.
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::ifstream outFile(dir / "output.txt");
    std::string output((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    // A crash ends the child by a signal and fails WIFEXITED; a failed exec shows up as exit code
    // 127. Stopping here leaves the directory in place.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << repro << "\n" << output;

    int errors = 0, warnings = 0, lines = 0, lit = 0;
    std::string firstError;
    std::ifstream trace(dir / "trace.jsonl");
    for (std::string l; std::getline(trace, l);) {
        ++lines;
        // With exceptions off, a broken line comes back as discarded and is skipped.
        auto j = nlohmann::json::parse(l, nullptr, false);
        if (j.is_discarded()) continue;
        // The count goes up only for error lines, and the first is kept for the failure message.
        if (j.value("level", "") == "error" && errors++ == 0) firstError = l;
        if (j.value("level", "") == "warning") ++warnings;
        if (j.value("text", "") == "点火") ++lit;
    }
    EXPECT_EQ(errors, 0) << repro << "\nfirst: " << firstError;
    // Linux gives ru_maxrss in KiB, so 524288 becomes 512 MiB.
    const double peakMiB = double(ru.ru_maxrss) / 1024.0;
    std::printf("soak: seed %llu, %.1f game minutes (%d frames), %d fireworks lit, %.2f ms per frame, peak %.0f MiB, "
                "%d warnings\n",
                (unsigned long long)seed, minutes, frames, lit, wall * 1000 / frames, peakMiB, warnings);
    // Without this, a run in which no pick or tap took effect would still pass.
    EXPECT_GT(lit, 0) << repro << ": the player never lit a firework";
    EXPECT_LT(peakMiB, 1024) << repro;
    // After a failure the script, trace and output stay for study.
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
