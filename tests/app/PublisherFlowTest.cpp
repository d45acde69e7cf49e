// The publisher flows as a player meets them, through the real program and the
// desktop host: the back key and its exit panel, a channel's own exit dialog, the
// simulated ads, and the statistics log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#ifndef FW_TEST_HOST
#define FW_TEST_HOST "inprocess"
#endif
// A JVM host runs with JNI checks on; under the sanitizer the JVM keeps its own
// signals (it takes SIGSEGV on purpose) and its allocations are not ours to judge.
#if defined(__SANITIZE_ADDRESS__)
#define FW_JVM_CHILD_ENV "FW_JVM_OPTIONS=-Xcheck:jni ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0 "
#else
// The text is spliced in right before "XDG_STATE_HOME=", so it has to end with a space or two
// assignments would merge into one.
#define FW_JVM_CHILD_ENV "FW_JVM_OPTIONS=-Xcheck:jni "
#endif

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// What one child process left behind, read into memory before runOnce returns. The next run
// overwrites the same trace and output files, so tests query this copy. A code of -1 means there
// was no normal exit.
struct GameRun {
    int code = -1;
    std::string output, cmd;
    std::vector<Json> trace;

    std::vector<Json> calls(const std::string& method) const {
        std::vector<Json> out;
        for (auto& j : trace)
            if (j["kind"] == "native-call" && j["method"] == method) out.push_back(j);
        return out;
    }
    int logCount(const std::string& text) const {
        int n = 0;
        for (auto& j : trace) n += j["kind"] == "log" && j["text"] == text;
        return n;
    }
    // The pointer leads into `trace` and lasts only as long as this GameRun. It is null when no
    // snapshot was taken at that frame.
    const Json* snapshot(int frame) const {
        for (auto& j : trace)
            if (j["kind"] == "snapshot" && j["frame"] == frame) return &j;
        return nullptr;
    }
    int callsAt(const std::string& method, const std::string& arg) const {
        int n = 0;
        for (auto& c : calls(method)) n += !c["args"].empty() && c["args"][0] == arg;
        return n;
    }
};

class PublisherFlowTest : public ::testing::Test {
protected:
    fs::path dir;
    PublisherFlowTest() {
        const char* base = std::getenv("FW_TEST_TMP");
        // The process id keeps test processes that run at the same time apart. A parameterised
        // test's name contains a slash, as in "TheLockPlaysARewardedVideo/Watched", so its path is
        // one level deeper and create_directories has to make the parent too.
        dir = fs::path(base ? base : fs::temp_directory_path().string()) /
              ("publisher_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    /// Runs the game headless with `script` (JSON lines) and extra options. Built
    /// for another host (FW_TEST_HOST), it runs the same start under the in-process
    /// host first: the trace, the statistics and the stored settings must agree.
    GameRun run(const std::string& script, const std::string& options, int frames) {
        // The temporary stream closes at the end of the statement, so the script is on disk before
        // the child opens it.
        std::ofstream(dir / "script.jsonl") << script;
        const std::string host = FW_TEST_HOST;
        if (host == "inprocess") return runOnce(options, frames, host, "state");
        std::error_code ec;
        // A test may start without stored settings, so a failed copy is reported in `ec` instead
        // of thrown, and `hadPrefs` remembers which start it was.
        fs::copy_file(dir / "prefs.json", dir / "prefs.before", fs::copy_options::overwrite_existing, ec);
        bool hadPrefs = !ec;
        GameRun base = runOnce(options, frames, "inprocess", "state-inprocess");
        Json basePrefs = storedJson(dir / "prefs.json");
        // Both runs must start alike. Without this the second would begin with what the first one
        // stored, for example an entry it unlocked.
        fs::remove(dir / "prefs.json");
        if (hadPrefs) fs::copy_file(dir / "prefs.before", dir / "prefs.json");
        GameRun r = runOnce(options, frames, host, "state");
        EXPECT_EQ(r.code, base.code) << r.output;
        EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << "the JVM warned (-Xcheck:jni):\n" << r.output;
        EXPECT_EQ(r.trace.size(), base.trace.size());
        // The size check above does not stop the test, so the shorter trace bounds the loop. Only
        // the first difference is printed, since it can change the lines after it.
        for (size_t i = 0; i < std::min(r.trace.size(), base.trace.size()); ++i)
            if (r.trace[i] != base.trace[i]) {
                ADD_FAILURE() << "trace line " << i << " under --host " << host << ":\n"
                              << r.trace[i].dump().substr(0, 400) << "\nin-process:\n"
                              << base.trace[i].dump().substr(0, 400);
                break;
            }
        EXPECT_EQ(statsWithoutTime(dir / "state"), statsWithoutTime(dir / "state-inprocess"));
        EXPECT_EQ(storedJson(dir / "prefs.json"), basePrefs);
        return r;
    }

private:
    GameRun runOnce(const std::string& options, int frames, const std::string& host, const std::string& state) {
        GameRun r;
        // `env` sets the variables for the child only. XDG_STATE_HOME leads the statistics log
        // into the test's directory, and the fixed seed gives both hosts the same start. Stdout is
        // redirected before 2>&1 so that stderr lands in the same file.
        r.cmd = "env " + std::string(host == "inprocess" ? "" : FW_JVM_CHILD_ENV) +
                "XDG_STATE_HOME=" + (dir / state).string() + " " + FW_BINARY + " --headless --frames " +
                std::to_string(frames) + " --seed 1 --prefs " + (dir / "prefs.json").string() + " --script " +
                (dir / "script.jsonl").string() + " --trace " + (dir / "trace.jsonl").string() + " " + options +
                " --host " + host + " > " + (dir / "out.txt").string() + " 2>&1";
        int status = std::system(r.cmd.c_str());
        // std::system returns a wait status, not the exit code: on Linux a child that exits with 3
        // gives 768. Anything but a normal exit becomes -1, so a check for code 0 fails.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::stringstream s;
        s << std::ifstream(dir / "out.txt").rdbuf();
        r.output = s.str();
        std::ifstream in(dir / "trace.jsonl");
        for (std::string l; std::getline(in, l);) r.trace.push_back(Json::parse(l));
        return r;
    }
    // A file that cannot be opened gives null and text that is not JSON gives a discarded value,
    // neither of them an exception. Two runs that both store nothing therefore compare equal.
    static Json storedJson(const fs::path& p) {
        std::ifstream in(p);
        return in ? Json::parse(in, nullptr, false) : Json();
    }
    /// The statistics log's lines without their wall-clock time.
    static std::vector<Json> statsWithoutTime(const fs::path& state) {
        std::vector<Json> out;
        std::ifstream in(state / "fireworks" / "stats.jsonl");
        for (std::string l; std::getline(in, l);) {
            Json j = Json::parse(l, nullptr, false);
            // Erasing by key throws on anything but an object, so a line that did not parse stays
            // as it is.
            if (j.is_object()) j.erase("utc");
            out.push_back(j);
        }
        return out;
    }
};

// One key press takes two script lines, down at `f` and up one frame later: escapeAt(10) acts at
// frames 10 and 11.
std::string escapeAt(int f) {
    return "{\"at\":" + std::to_string(f) +
           ",\"do\":\"key\",\"key\":\"Escape\",\"state\":\"down\"}\n{\"at\":" + std::to_string(f + 1) +
           ",\"do\":\"key\",\"key\":\"Escape\",\"state\":\"up\"}\n";
}
std::string at(int f, const std::string& rest) {
    return "{\"at\":" + std::to_string(f) + "," + rest + "}\n";
}

}  // namespace

TEST_F(PublisherFlowTest, EscapeOpensTheExitPanelOnceAndContinueBringsTheGameBack) {
    // Frame 10 opens the ad and the panel, 20 closes the ad, the press at 30 meets an open panel,
    // 40 continues the game and 50 opens both again. The last action is at 60, inside the run's 62
    // frames (0 to 61).
    std::string script = escapeAt(10) + at(20, R"("do":"click","object":"HostAdClose")") +
                         at(25, R"("do":"snapshot")") + escapeAt(30) +
                         at(40, R"("do":"click","object":"ButContinue")") + at(45, R"("do":"snapshot")") +
                         escapeAt(50) + at(60, R"("do":"snapshot")");
    GameRun r = run(script, "--ads ready", 62);
    ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
    EXPECT_EQ(r.callsAt("openAd", "banner"), 1);
    // Two, not three: the presses at 10 and 50 ask for an ad, the one at 30 does not.
    EXPECT_EQ(r.callsAt("openAd", "exit_game"), 2);
    EXPECT_EQ(r.logCount("Show:ExitPanel"), 2);
    EXPECT_EQ(r.logCount("继续游戏"), 1);
    ASSERT_TRUE(r.snapshot(25) && r.snapshot(45) && r.snapshot(60));
    EXPECT_EQ((*r.snapshot(25))["timeScale"], 0);
    EXPECT_EQ((*r.snapshot(45))["timeScale"], 1);
    EXPECT_EQ((*r.snapshot(60))["timeScale"], 0);
    // Every call into the host is in the trace with its arguments.
    ASSERT_FALSE(r.calls("openYsAd").empty());
    EXPECT_EQ(r.calls("openYsAd")[0]["args"].size(), 6u);
    EXPECT_EQ(r.calls("openYsAd")[0]["args"][0], "load_msg");
}

TEST_F(PublisherFlowTest, AChannelWithItsOwnExitDialogGetsItOnEveryEscape) {
    std::string script = escapeAt(10) + at(14, R"("do":"click","object":"HostExitCancel")") + escapeAt(20) +
                         at(24, R"("do":"snapshot")") + at(26, R"("do":"click","object":"HostExitQuit")");
    GameRun r = run(script, "--own-exit --channel huawei", 200);
    ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
    EXPECT_EQ(r.calls("openExitGame").size(), 2u);
    EXPECT_EQ(r.callsAt("openAd", "exit_game"), 0);
    EXPECT_EQ(r.logCount("Show:ExitPanel"), 0);
    EXPECT_EQ((*r.snapshot(24))["timeScale"], 1);
    // Quit in the channel's dialog ends the game with code 0 at once.
    EXPECT_EQ(r.trace.back()["kind"], "exit");
    // The limit is far below the 200 frames asked for, so the quit at frame 26 ended the run and
    // not the frame count.
    EXPECT_LT(r.trace.back()["frame"].get<int>(), 30);
}

TEST_F(PublisherFlowTest, ExitButtonEndsTheGameWithCodeZero) {
    std::string script =
        escapeAt(10) + at(20, R"("do":"click","object":"HostAdClose")") + at(25, R"("do":"click","object":"ButExit")");
    GameRun r = run(script, "--ads ready", 200);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.logCount("退出游戏"), 1);
    EXPECT_EQ(r.calls("applicationExit").size(), 1u);
    EXPECT_LT(r.trace.back()["frame"].get<int>(), 40);
}

TEST_F(PublisherFlowTest, TapsReachOnlyTheAdWhileItShows) {
    // With the interstitial up, a tap where the exit panel's continue button is does nothing.
    std::string script = escapeAt(10) + at(20, R"("do":"click","object":"ButContinue")") + at(25, R"("do":"snapshot")");
    // The script never clicks HostAdClose, so the ad is still up at frame 20. Had the tap gone
    // through, timeScale would be back at 1.
    GameRun r = run(script, "--ads ready", 30);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.logCount("继续游戏"), 0);
    EXPECT_EQ((*r.snapshot(25))["timeScale"], 0);
}

namespace {

/// Largest absolute 16-bit sample of a PCM WAV file (its data after the 44-byte header).
int peakOf(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: 0x18 0xFC makes 0xFC18, which is -1000 as int16_t. The uint8_t
        // casts stop a negative char from spreading its sign bits, and `v` is an int so that the
        // absolute value of -32768 fits.
        int v = int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8);
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

}  // namespace

TEST_F(PublisherFlowTest, SoundStoredOffSilencesTheMix) {
    // A cake lit and firing: loud with sound on, not a sample above zero with it off.
    std::string script = at(5, R"("do":"pick","id":5)") + at(30, R"("do":"click","object":"Battery25")");
    // WORKAUDIO is 0 for sound on and 1 for off. The loud pass comes first as the control: it
    // shows that the script makes sound, so the silence of the second pass is due to the setting.
    for (int off : {0, 1}) {
        SCOPED_TRACE(off);
        std::ofstream(dir / "prefs.json") << "{\"WORKAUDIO\": " << off << "}";
        GameRun r = run(script, "--ads none --audio-out " + (dir / "mix.wav").string(), 300);
        ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
        if (off)
            EXPECT_EQ(peakOf(dir / "mix.wav"), 0);
        else
            EXPECT_GT(peakOf(dir / "mix.wav"), 1000);
    }
}

namespace {

/// Whether each catalogue entry's lock shows in a snapshot, by the entry's icon.
std::vector<std::pair<std::string, bool>> locksIn(const Json& snap) {
    std::vector<std::pair<std::string, bool>> out;
    // Carries the last icon seen on to the BtnAds after it, so the pairing relies on a snapshot
    // listing an entry's Icon before its BtnAds.
    std::string icon;
    for (auto& o : snap["objects"]) {
        const std::string path = o["path"];
        if (path.ends_with("/Entry/Icon")) icon = o["components"]["Image"]["sprite"];
        if (path.ends_with("/Entry/BtnAds")) out.emplace_back(icon, o["active"].get<bool>());
    }
    return out;
}
bool lockShows(const Json& snap, const std::string& icon) {
    for (auto& [i, shown] : locksIn(snap))
        if (i == icon) return shown;
    // Reported as a failure because the plain false below would satisfy a caller that expects the
    // lock to be gone.
    ADD_FAILURE() << "no entry with icon " << icon;
    return false;
}
/// Whether an object showing `text` is active with all its parents.
bool textShows(const Json& snap, const std::string& text) {
    std::map<std::string, bool> active;
    // A path that is not listed reads as false from this map, so an object under an unlisted
    // parent counts as hidden.
    for (auto& o : snap["objects"]) active[o["path"]] = o["active"];
    for (auto& o : snap["objects"]) {
        if (!o["components"].contains("Text") || o["components"]["Text"]["text"] != text) continue;
        bool all = true;
        // Cuts the last part off at each step: "A/B/C", "A/B", "A", and then the empty string ends
        // the loop.
        for (std::string p = o["path"]; !p.empty(); p = p.substr(0, p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/')))
            all = all && active[p];
        if (all) return true;
    }
    return false;
}
// A missing file gives an empty object, not null, so that value() and items() work on the result.
// Broken JSON throws here, unlike in storedJson.
Json storedIn(const fs::path& prefs) {
    std::ifstream in(prefs);
    return in ? Json::parse(in) : Json::object();
}

struct LockCase {
    const char* name;
    const char* ads;
    std::string afterTap;  // script lines once the lock is tapped at frame 10
    // Also sets the run's length, snapAt + 2 frames, so the snapshot falls inside it.
    int snapAt;
    bool opens, unlocks, hint;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class LockedEntryTest : public PublisherFlowTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedEntryTest, TheLockPlaysARewardedVideo) {
    const LockCase& c = GetParam();
    // The first-run guide is done; nothing is unlocked yet.
    std::ofstream(dir / "prefs.json") << R"({"WORKALPHA": 1})";
    std::string script = at(5, R"("do":"snapshot")") + at(10, R"("do":"click","object":"BtnAds")") + c.afterTap +
                         at(c.snapAt, R"("do":"snapshot")");
    GameRun r = run(script, std::string("--ads ") + c.ads, c.snapAt + 2);
    ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
    ASSERT_TRUE(r.snapshot(5) && r.snapshot(c.snapAt));
    // The tap lands on the first lock shown.
    std::string icon;
    for (auto& [i, shown] : locksIn(*r.snapshot(5)))
        if (shown && icon.empty()) icon = i;
    ASSERT_FALSE(icon.empty()) << "no locked entry";
    EXPECT_EQ(r.logCount("点击广告"), 1);
    EXPECT_EQ(r.callsAt("openAd", "skin_mfzs"), c.opens ? 1 : 0);
    EXPECT_EQ(lockShows(*r.snapshot(c.snapAt), icon), !c.unlocks);
    EXPECT_EQ(textShows(*r.snapshot(c.snapAt), "广告准备中"), c.hint);
    Json stored = storedIn(dir / "prefs.json");
    if (c.unlocks) {
        EXPECT_EQ(stored.value("FIREWORKADS" + icon, 0), 1) << stored.dump();
    }
    // Catches an unlock stored for the wrong entry. In a case without an unlock, any FIREWORKADS
    // key fails.
    for (auto& [key, value] : stored.items()) {
        if (key.starts_with("FIREWORKADS")) {
            EXPECT_TRUE(c.unlocks && key == "FIREWORKADS" + icon) << key;
        }
    }
    if (!c.unlocks) return;
    // Unlocked for good: the next start shows that entry without its lock.
    GameRun again = run(at(5, R"("do":"snapshot")"), "--ads ready", 7);
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_FALSE(lockShows(*again.snapshot(5), icon));
}

// Watched leaves the ad alone until the snapshot at 400 and gets the unlock. ClosedEarly closes it
// at 60 and gets nothing. NoAdReady opens none and shows the hint instead.
INSTANTIATE_TEST_SUITE_P(
    Publisher, LockedEntryTest,
    ::testing::Values(LockCase{"Watched", "ready", "", 400, true, true, false},
                      LockCase{"ClosedEarly", "ready", at(60, R"("do":"click","object":"HostAdClose")"), 120, true,
                               false, false},
                      LockCase{"NoAdReady", "none", "", 30, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublisherFlowTest, SettingsButtonShowsTheSettingsPanelAndAStageReachesTheLog) {
    std::ofstream(dir / "prefs.json") << R"({"WORKALPHA": 1})";
    std::string script = at(5, R"("do":"pick","id":1)") + at(20, R"("do":"click","object":"BtnSettings")") +
                         at(25, R"("do":"snapshot")") +
                         at(30, R"("do":"click","object":"UIManager/SettingPanel/Frame/ButClose")") +
                         at(200, R"("do":"click","object":"BtnBack")");
    GameRun r = run(script, "--ads ready", 230);
    ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
    EXPECT_EQ(r.logCount("Show:SettingPanel"), 1);
    EXPECT_EQ(r.logCount("设置"), 0);
    bool shown = false;
    for (auto& o : (*r.snapshot(25))["objects"])
        if (o["path"] == "UIManager/SettingPanel") shown = o["components"]["CanvasGroup"]["alpha"] == 1;
    EXPECT_TRUE(shown);
    EXPECT_EQ(r.logCount("Hide:SettingPanel"), 1);
    // The time with the firework, about three seconds, is one stage.
    EXPECT_EQ(r.callsAt("openAd", "level_fail"), 1);
    // run() uses "state" for the host under test in both of its modes, so this path holds the log
    // of the run returned above.
    std::ifstream log(dir / "state" / "fireworks" / "stats.jsonl");
    std::vector<Json> events;
    for (std::string l; std::getline(log, l);) events.push_back(Json::parse(l));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "level_finish");
    EXPECT_EQ(events[0]["attributes"]["level_id"], "0");
    int t = std::stoi(events[0]["attributes"]["time"].get<std::string>());
    EXPECT_GE(t, 1);
    EXPECT_LE(t, 300);
}
