// Opening ads with callbacks, the SDK's answer, and the wait until a position is ready.
#include "PublisherTestUtil.h"
#include "engine/audio/AudioSystem.h"
#include "publisher/sdk/ADManager.h"

using Kf::ADManager;
using Kf::ADResult;

namespace {

// Records the answers that callbacks receive. The callbacks from fn hold a pointer to this object,
// so it must outlive any that are still registered.
struct Heard {
    std::vector<std::pair<ADResult, std::string>> calls;
    Kf::ADCallback fn(const std::string& tag) {
        // The suffix tells whether details came with the answer: "a:param" when the SDK replied,
        // plain "a" when the pointer was null.
        return [this, tag](ADResult r, const Kf::ADParam* p) { calls.emplace_back(r, tag + (p ? ":param" : "")); };
    }
};

}  // namespace

// The host stands in for the activity: it replies from its answers map and records calls. An SDK
// answer comes back either as a posted message, delivered by step(), or through a direct
// VideoCallBack, which acts at once.
class ADManagerTest : public pt::PublisherTest {};

TEST_F(ADManagerTest, ACallbackHearsTheAnswerOnceWithAudioRestored) {
    Heard h;
    ADManager::Instance()->OpenAd("skin_mfzs", h.fn("a"));
    EXPECT_EQ(host->count("openAd"), 1);
    EXPECT_EQ(host->calls.back().arg(0), "skin_mfzs");
    // The game's audio is held from the opening of the ad until its answer arrives.
    EXPECT_TRUE(w.audio().paused());

    w.nativeMessages().post("ADManager", "VideoCallBack", "skin_mfzs#true#1000#sid#agent#video");
    step();
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].first, ADResult::Success);
    EXPECT_EQ(h.calls[0].second, "a:param");
    EXPECT_FALSE(w.audio().paused());
    // The callback is removed once it has run, which is why the same answer sent again below finds
    // nobody to tell.
    EXPECT_TRUE(ADManager::Instance()->callFunDt.empty());

    w.nativeMessages().post("ADManager", "VideoCallBack", "skin_mfzs#true#1000#sid#agent#video");
    step();
    EXPECT_EQ(h.calls.size(), 1u);
}

TEST_F(ADManagerTest, CallbacksForOnePositionFireTogetherInOrder) {
    Heard h;
    ADManager* m = ADManager::Instance();
    m->OpenAd("skin_mfzs", h.fn("first"));
    m->OpenAd("skin_mfzs", h.fn("second"));
    m->OpenAd("level_fail", h.fn("other"));
    // One answer serves both callbacks waiting on this position, in the order they were added; the
    // one for level_fail goes on waiting.
    m->VideoCallBack("skin_mfzs#false");
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[0], std::make_pair(ADResult::Failed, std::string("first:param")));
    EXPECT_EQ(h.calls[1], std::make_pair(ADResult::Failed, std::string("second:param")));
    EXPECT_EQ(m->callFunDt.count("level_fail"), 1u);
}

TEST_F(ADManagerTest, NotReadyAnswersAtOnceAndNeverReachesTheSdk) {
    host->answers["isAdReady"] = false;
    Heard h;
    ADManager::Instance()->OpenAd("skin_mfzs", h.fn("a"));
    ASSERT_EQ(h.calls.size(), 1u);
    // No SDK answer exists, so the callback gets a null parameter and the tag has no suffix.
    EXPECT_EQ(h.calls[0], std::make_pair(ADResult::NotReady, std::string("a")));
    EXPECT_EQ(host->count("openAd"), 0);
    EXPECT_FALSE(w.audio().paused());
    EXPECT_TRUE(ADManager::Instance()->callFunDt.empty());
}

TEST_F(ADManagerTest, AudioPausedBeforeTheAdStaysPausedAfterIt) {
    // The ad has to put back the state it found; simply resuming would start audio that was
    // already paused.
    w.audio().setPaused(true);
    Heard h;
    ADManager::Instance()->OpenAd("skin_mfzs", h.fn("a"));
    ADManager::Instance()->VideoCallBack("skin_mfzs#true");
    EXPECT_TRUE(w.audio().paused());
}

TEST_F(ADManagerTest, MessagesOtherThanTheCallbackRunNothing) {
    Heard h;
    ADManager::Instance()->OpenAd("skin_mfzs", h.fn("a"));
    eng::LogCapture log;
    // The first message has a known receiver but an unknown method, the second a known method but
    // no such receiver. Each costs one warning.
    w.nativeMessages().post("ADManager", "Quit", "skin_mfzs#true");
    w.nativeMessages().post("Nobody", "VideoCallBack", "skin_mfzs#true");
    step();
    EXPECT_TRUE(h.calls.empty());
    int warnings = 0;
    for (auto& e : log.entries()) warnings += e.level == eng::LogLevel::Warning;
    EXPECT_EQ(warnings, 2);
}

TEST_F(ADManagerTest, WaitThenOpenRetriesEachSecondUntilCloseAdStopsIt) {
    host->answers["isAdReady"] = false;
    ADManager* m = ADManager::Instance();
    m->OpenYsAdWhenReady("mini_video", 100, 50, 0, 0, 640, 1136);
    // The first check is made inside the call itself, before any step.
    int asked = host->count("isAdReady");
    EXPECT_EQ(asked, 1);
    // One check at once and one after each full second makes 1 + 2 = 3.
    for (int i = 0; i < 130; ++i) step();  // a little over two seconds
    EXPECT_EQ(host->count("isAdReady"), 3);

    eng::LogCapture log;
    // The position is already waiting, so this call logs and starts no second wait; the count of
    // checks further down confirms it.
    m->OpenYsAdWhenReady("mini_video", 100, 50, 0, 0, 640, 1136);
    EXPECT_TRUE(log.contains("Don't open same positionName repeated!"));

    m->CloseAd("mini_video");
    // The ad is ready from here on, so a wait that had survived CloseAd would open it during these
    // steps.
    host->answers["isAdReady"] = true;
    for (int i = 0; i < 130; ++i) step();
    EXPECT_EQ(host->count("openYsAd"), 0);
    EXPECT_EQ(host->count("isAdReady"), 3);

    m->OpenYsAdWhenReady("mini_video", 100, 50, 0, 0, 640, 1136);
    // Opened within the call, since the position is ready now and CloseAd had released it.
    EXPECT_EQ(host->count("openYsAd"), 1);
    EXPECT_EQ(m->ysEnumDics.count("mini_video"), 1u);  // held until CloseAd
}

TEST_F(ADManagerTest, TheWaitDoesNotAdvanceWhileTheGameIsPaused) {
    host->answers["isAdReady"] = false;
    ADManager::Instance()->OpenYsAdWhenReady("mini_video", 10, 10, 0, 0, 640, 1136);
    // The wait counts scaled time, so 200 steps at scale 0 add nothing and the first check remains
    // the only one.
    w.clock().timeScale = 0;
    for (int i = 0; i < 200; ++i) step();
    EXPECT_EQ(host->count("isAdReady"), 1);
}

TEST_F(ADManagerTest, UiUnitsBecomeScreenPixels) {
    // A 640 by 360 window on a 1280 by 720 screen doubles each value: 320 becomes 640, 100 becomes
    // 200, 160 becomes 320 and 50.5 becomes 101.
    w.input().setScreenSize(1280, 720);
    ADManager* m = ADManager::Instance();
    eng::LogCapture log;
    m->OpenYsAd("load_msg", 320.f, 100.f, 160.f, 50.5f, 640.f, 360.f);
    ASSERT_EQ(host->count("openYsAd"), 1);
    // Refers into the list of calls, so it must not be used after the next call is recorded.
    auto& c = host->calls.back();
    ASSERT_EQ(c.args.size(), 6u);
    EXPECT_EQ(std::get<int32_t>(c.args[1]), 640);
    EXPECT_EQ(std::get<int32_t>(c.args[2]), 200);
    EXPECT_EQ(std::get<int32_t>(c.args[3]), 320);
    EXPECT_EQ(std::get<int32_t>(c.args[4]), 101);
    EXPECT_EQ(std::get<int32_t>(c.args[5]), 1);
    EXPECT_TRUE(log.contains("winSizeW:640 winSizeH:360"));
    EXPECT_TRUE(log.contains("openYsAd: w: 640  h:200  x:320  y:101, 1280,720"));

    // The scale would divide by zero here; the pixels come out as 0 and the call is still sent.
    m->OpenAd("load_msg", 320.f, 100.f, 160.f, 50.f, 0.f, 0.f);  // a window of no size
    EXPECT_EQ(host->calls.back().args.size(), 5u);
    EXPECT_EQ(std::get<int32_t>(host->calls.back().args[1]), 0);
}
