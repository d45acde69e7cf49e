// The desktop host's answers: readiness by mode, the simulated ads' ends sent back
// as the SDK's callback, the statistics log, and the fixed local pages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "host/DesktopActivity.h"
#include "host/LocalPages.h"

using host::AdAvailability;
using host::DesktopActivity;
using Kf::NativeArg;

namespace {

// Stands where the game's own receiver would and keeps the host's answers in order of arrival.
// Method and argument are joined by a space, so a test can compare a whole answer as one string.
class Recorder : public eng::Behaviour, public eng::NativeMessageReceiver {
    ENG_COMPONENT(Recorder, "Recorder")
public:
    template <class V>
    void fields(V&) {}
    bool onNativeMessage(const std::string& method, const std::string& arg) override {
        got.push_back(method + " " + arg);
        return true;
    }
    std::vector<std::string> got;
};

// The folder is emptied before a test and not after it, so a failed run's files stay for
// inspection. Its name comes from the test, which keeps the tests of this fixture out of each
// other's files.
std::filesystem::path scratch(const std::string& name) {
    const char* t = std::getenv("FW_TEST_TMP");
    auto p = std::filesystem::path(t ? t : "/tmp") / "host" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// Members are initialised in the order they are declared, and that order matters here: sdk needs
// w, and statsFile needs dir.
class HostTest : public ::testing::Test {
protected:
    HostTest() { eng::resetLogSinks(false); }
    eng::World w;
    // The host's callbacks arrive at the object with this name.
    Recorder* sdk = w.createObject("ADManager")->addComponent<Recorder>();
    std::filesystem::path dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // scratch() creates dir but not state/fireworks below it; the log has to make those folders
    // when it first writes.
    std::string statsFile = (dir / "state/fireworks/stats.jsonl").string();

    DesktopActivity make(AdAvailability ads = AdAvailability::Ready) {
        host::HostConfig c;
        c.ads = ads;
        return DesktopActivity(w, c, host::StatsLog(statsFile));
    }
    // Time is handed in, so a test can let seconds pass in a single step without waiting for them.
    void step(double dt = 1.0 / 60) {
        w.input().beginFrame();
        w.step(dt);
    }
    // std::get throws if the answer is of another type, so this checks that the call answers with
    // a bool as well as its value.
    static bool ready(DesktopActivity& a, const std::string& p) { return std::get<bool>(a.Call("isAdReady", {p})); }
};

}  // namespace

// The three hosts share one world and so one clock. Slow answers no at the start and yes once
// three seconds have passed; an unknown position is refused even when ads are ready.
TEST_F(HostTest, ReadinessFollowsTheMode) {
    auto on = make(AdAvailability::Ready), off = make(AdAvailability::None), slow = make(AdAvailability::Slow);
    EXPECT_TRUE(ready(on, "skin_mfzs"));
    EXPECT_FALSE(ready(on, "no_such_position"));
    EXPECT_FALSE(ready(off, "skin_mfzs"));
    EXPECT_FALSE(ready(slow, "skin_mfzs"));
    step(3.0);
    EXPECT_TRUE(ready(slow, "skin_mfzs"));
}

TEST_F(HostTest, RewardedVideoEndsAsWatchedAfterItsCountdownOrAsNotWatchedWhenClosed) {
    auto a = make();
    a.Call("openAd", {std::string("skin_mfzs")});
    ASSERT_TRUE(a.fullScreenAd());
    EXPECT_EQ(a.fullScreenAd()->kind, DesktopActivity::AdKind::Rewarded);
    // The video lasts 5 seconds by default, so 2 seconds on there are 3 left and no answer may
    // have been sent yet.
    step(2.0);
    a.tick();
    EXPECT_NEAR(a.videoSecondsLeft(), 3.0, 1e-9);
    EXPECT_TRUE(sdk->got.empty());
    step(3.0);
    a.tick();
    // tick() ends the ad when the countdown is over; the world then gets one more step before the
    // answer is read.
    step();
    EXPECT_FALSE(a.fullScreenAd());
    ASSERT_EQ(sdk->got.size(), 1u);
    // The parts are separated by #: first the position, then whether the video was watched.
    EXPECT_EQ(sdk->got[0], "VideoCallBack skin_mfzs#true#1200#desktop-1#desktop-sim#video");

    a.Call("openAd", {std::string("skin_mfzs")});
    step(1.0);
    // Closed after 1 of its 5 seconds, so the answer's second part is false.
    a.closeFullScreenAd();
    step();
    ASSERT_EQ(sdk->got.size(), 2u);
    // rfind with start 0 can match at the beginning only, so this compares the prefix and leaves
    // the remaining parts open.
    EXPECT_EQ(sdk->got[1].rfind("VideoCallBack skin_mfzs#false#", 0), 0u) << sdk->got[1];
}

TEST_F(HostTest, OneFullScreenAdAtATimeAndInterstitialsCloseAsShown) {
    auto a = make();
    a.Call("openAd", {std::string("level_fail")});
    // Refused because level_fail is still on screen. The refusal is answered too, with false, 0
    // and empty parts, so the game is not left waiting for a callback, and the first ad stays
    // open.
    a.Call("openAd", {std::string("skin_mfzs")});
    step();
    ASSERT_EQ(sdk->got.size(), 1u);
    EXPECT_EQ(sdk->got[0], "VideoCallBack skin_mfzs#false#0###");
    EXPECT_EQ(a.fullScreenAd()->position, "level_fail");
    a.closeFullScreenAd();
    step();
    // An interstitial has no countdown to sit through: closing it by hand counts as true, where a
    // rewarded video closed early gives false.
    EXPECT_EQ(sdk->got.back().rfind("VideoCallBack level_fail#true#", 0), 0u);
}

TEST_F(HostTest, BannerAndNativeBoxesComeAndGo) {
    auto a = make();
    a.Call("openAd", {std::string("banner")});
    // After the position the first number is the width. Native boxes are kept by position, and
    // closeAd takes that same name to remove one.
    a.Call("openYsAd", {std::string("load_msg"), int32_t(300), int32_t(100), int32_t(10), int32_t(20), int32_t(1)});
    EXPECT_TRUE(a.bannerShown());
    ASSERT_EQ(a.nativeAds().count("load_msg"), 1u);
    EXPECT_EQ(a.nativeAds().at("load_msg").width, 300);
    a.Call("closeAd", {std::string("load_msg")});
    a.Call("closeAd", {std::string("banner")});
    EXPECT_FALSE(a.bannerShown());
    EXPECT_TRUE(a.nativeAds().empty());
    eng::LogCapture log;
    // The earlier box is already closed, so the map staying empty below shows that this short call
    // added nothing.
    a.Call("openYsAd", {std::string("load_msg")});  // arguments missing: ignored
    a.Call("noSuchMethod", {});
    EXPECT_TRUE(a.nativeAds().empty());
    EXPECT_TRUE(log.contains("host: no method noSuchMethod"));
}

TEST_F(HostTest, EveryCallIsReportedWithItsArgumentsAndStatisticsReachTheLog) {
    auto a = make();
    std::vector<std::string> seen;
    a.onCall = [&](const std::string& m, const nlohmann::json& args) { seen.push_back(m + " " + args.dump()); };
    auto map = std::make_shared<host::HostMap>();
    map->Call("put", {std::string("level_id"), std::string("0")});
    map->Call("put", {std::string("time"), std::string("12")});
    a.Call("TJCustomEvent", {std::string("level_finish"), map});
    a.Call("TJCustomEvent", {std::string("no_attributes"), nullptr});
    ASSERT_EQ(seen.size(), 2u);
    // The JSON object sorts its keys, so level_id comes before time whatever the order of the put
    // calls.
    EXPECT_EQ(seen[0], R"(TJCustomEvent ["level_finish",{"level_id":"0","time":"12"}])");
    // A missing map is reported as null here but written to the log as an empty object, so a
    // reader of the log finds attributes in both lines.
    EXPECT_EQ(seen[1], R"(TJCustomEvent ["no_attributes",null])");

    // The file is read while the host is still alive, so an event must have reached the file by
    // the time its call returns.
    std::ifstream in(statsFile);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["event"], "level_finish");
    EXPECT_EQ(j["attributes"]["time"], "12");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(nlohmann::json::parse(line)["attributes"], nlohmann::json::object());
    // One line for each event: a third read must fail after two calls.
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_EQ(a.recentEvents().size(), 2u);
}

TEST_F(HostTest, AStatisticsLogThatCannotBeWrittenIsAWarning) {
    // A plain file stands where the log needs a folder, so opening file/stats.jsonl fails even for
    // a user whom permissions would not stop.
    std::ofstream(dir / "file") << "x";
    host::HostConfig c;
    DesktopActivity a(w, c, host::StatsLog((dir / "file/stats.jsonl").string()));
    eng::LogCapture log;
    a.Call("TJCustomEvent", {std::string("level_finish"), nullptr});
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Warning);
}

TEST_F(HostTest, StatisticsLogLivesUnderTheStateFolder) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may make the pointer from getenv invalid. Afterwards oldState serves
    // just to tell a variable that was unset from one that was empty.
    std::string saved = oldState ? oldState : "";
    setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(host::StatsLog::defaultPath(), "/var/state/fireworks/stats.jsonl");
    // A relative path is not accepted, so the default falls back to .local/state under the home
    // folder. That part is checked only if HOME is an absolute path.
    setenv("XDG_STATE_HOME", "relative/state", 1);
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty() && home[0] == '/') {
        EXPECT_EQ(host::StatsLog::defaultPath(), home + "/.local/state/fireworks/stats.jsonl");
    }
    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT and not ASSERT, so a failed one still gets here.
    if (oldState)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(HostTest, ExitAndChannelAnswers) {
    host::HostConfig c;
    c.channel = "oppo";
    c.ownExitDialog = true;
    c.sdkDebug = true;
    DesktopActivity a(w, c, host::StatsLog(statsFile));
    EXPECT_EQ(std::get<std::string>(a.Call("getChannel", {})), "oppo");
    EXPECT_TRUE(std::get<bool>(a.Call("isSupportExit", {})));
    EXPECT_TRUE(std::get<bool>(a.Call("ISDEBUG", {})));
    // With ownExitDialog set this opens the host's dialog, and cancelling it leaves the world
    // running. applicationExit asks for the end directly, with exit code 0.
    a.Call("openExitGame", {});
    EXPECT_TRUE(a.exitDialogShown());
    a.exitDialogCancel();
    EXPECT_FALSE(w.quitRequested());
    a.Call("applicationExit", {});
    EXPECT_TRUE(w.quitRequested());
    EXPECT_EQ(w.exitCode(), 0);
}

TEST_F(HostTest, StoredOverridesAndBadValues) {
    eng::StoredSettings s;
    s.setInt("HOST_ADS", 2);
    s.setInt("HOST_OWN_EXIT", 1);
    // Outside 1 to 60, so the default of 5 stays and a message names the key and the value. The
    // other two settings are applied all the same.
    s.setInt("HOST_VIDEO_SECONDS", 99);
    host::HostConfig c;
    eng::LogCapture log;
    c.applyStored(s);
    EXPECT_EQ(c.ads, AdAvailability::Slow);
    EXPECT_TRUE(c.ownExitDialog);
    EXPECT_EQ(c.videoSeconds, 5);
    EXPECT_TRUE(log.contains("stored HOST_VIDEO_SECONDS must be 1 to 60, not 99"));
}

TEST_F(HostTest, OnlyTheBundledPagesHaveUrls) {
    std::string url = host::localPageUrl("privacy");
    EXPECT_EQ(url.rfind("file:///", 0), 0u);
    EXPECT_NE(url.find("/pages/privacy.html"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::string(FW_ASSET_DIR) + "/pages/privacy.html"));
    // A name that is not a bundled page gives an empty string, not a path or address built from
    // it.
    EXPECT_EQ(host::localPageUrl("../../etc/passwd"), "");
    EXPECT_EQ(host::localPageUrl("https://example.com"), "");
}
