// UI rectangles to the screen pixels a native ad covers, and the ad facade.
#include "PublisherTestUtil.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "publisher/sdk/ADManager.h"
#include "publisher/tool/AdManager.h"

using Kf::ADManager;

namespace {

// Makes a rectangle pinned to a single point of its parent. With both anchors equal, the parent's
// size adds nothing, so sizeDelta is the element's real size.
eng::RectTransform* element(eng::World& w, eng::SceneObject* parent, eng::Vec2 anchor, eng::Vec2 pivot, eng::Vec2 pos,
                            eng::Vec2 size) {
    auto* r = w.createObject("element", parent)->addComponent<eng::RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = pivot;
    r->sizeDelta = size;
    r->setAnchoredPosition(pos);
    return r;
}

}  // namespace

// Places elements on a canvas scaled to the screen and compares the pixel values the host receives
// with those worked out by hand.
class NativeRectTest : public pt::PublisherTest {
protected:
    eng::SceneObject* canvas() {
        eng::SceneObject* c = w.createObject("Canvas");
        c->addComponent<eng::RectTransform>();
        c->addComponent<eng::Canvas>();
        auto* s = c->addComponent<eng::CanvasScaler>();
        s->uiScaleMode = eng::ScaleMode::ScaleWithScreenSize;
        s->referenceResolution = {640, 1136};
        // Matching the height alone makes the scale the screen height over 1136. At 1280 by 720
        // that is about 0.634, and the canvas is about 2020 units wide.
        s->matchWidthOrHeight = 1;
        return c;
    }
    // Gives the numbers of the newest host call, leaving out argument 0, the position name. It
    // needs at least one recorded call, and std::get throws if an argument is not an int32.
    std::vector<int32_t> lastPixels() {
        std::vector<int32_t> v;
        for (size_t i = 1; i < host->calls.back().args.size(); ++i)
            v.push_back(std::get<int32_t>(host->calls.back().args[i]));
        return v;
    }
};

TEST_F(NativeRectTest, ElementsBecomeTheirScreenPixelsAtEverySize) {
    struct Case {
        int w, h;
    };
    for (Case s : {Case{640, 1136}, Case{1280, 720}, Case{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        w.input().setScreenSize(s.w, s.h);
        eng::SceneObject* c = canvas();
        float k = float(s.h) / 1136;  // canvas units to pixels
        // Anchor and pivot are both the top left corner, so with no offset the element touches the
        // screen's corner.
        eng::RectTransform* topLeft = element(w, c, {0, 1}, {0, 1}, {0, 0}, {200, 100});
        ADManager::NativeParam p = ADManager::ConvertNativeParam(topLeft);
        EXPECT_NEAR(p.winHeight, 1136, 1e-3);
        EXPECT_NEAR(p.winWidth, s.w / k, 1e-2);
        ADManager::Instance()->OpenYsAd(topLeft, "load_msg");
        std::vector<int32_t> px = lastPixels();
        ASSERT_EQ(px.size(), 5u);
        // The pixels are whole numbers, hence the tolerance of 1: at 1280 by 720 the width is 200
        // * 0.634, about 126.8.
        EXPECT_NEAR(px[0], 200 * k, 1);
        EXPECT_NEAR(px[1], 100 * k, 1);
        EXPECT_EQ(px[2], 0);
        // Screen y is counted from the top for the ad, while the canvas counts upwards.
        EXPECT_EQ(px[3], 0);
        EXPECT_EQ(px[4], 1);

        // 40 units in from the right, 300 up from the bottom, through the five-argument form.
        eng::RectTransform* low = element(w, c, {1, 0}, {1, 0}, {-40, 300}, {120, 60});
        ADManager::Instance()->OpenNativeAd(low, "mini_video");
        px = lastPixels();
        // This form sends the four measures without the trailing 1 that OpenYsAd adds.
        ASSERT_EQ(px.size(), 4u);
        // The left edge lies 40 + 120 = 160 units from the right side and the top edge 300 + 60 =
        // 360 units above the bottom. At 1280 by 720 that gives x near 1178.6 and y near 491.8.
        EXPECT_NEAR(px[2], s.w - (40 + 120) * k, 1);
        EXPECT_NEAR(px[3], s.h - (300 + 60) * k, 1);
        // Removed at once, so the next size starts with a canvas of its own.
        w.destroyImmediate(c);
    }
}

TEST_F(NativeRectTest, AnElementOnNoCanvasSendsZeros) {
    // Without a canvas there is no window size to scale by, so the measures are all zero, yet the
    // ad is still requested.
    auto* r = w.createObject("loose")->addComponent<eng::RectTransform>();
    EXPECT_EQ(ADManager::ConvertNativeParam(r).winWidth, 0);
    ADManager::Instance()->OpenYsAd(r);
    // The position used when the caller names none.
    EXPECT_EQ(host->calls.back().arg(0), "yuans");
    EXPECT_EQ(lastPixels(), (std::vector<int32_t>{0, 0, 0, 0, 1}));
    // The cast gives the null a type, which picks the rectangle overload. A null element is
    // treated like one on no canvas.
    ADManager::Instance()->OpenYsAd(static_cast<eng::RectTransform*>(nullptr), "load_msg");
    EXPECT_EQ(lastPixels(), (std::vector<int32_t>{0, 0, 0, 0, 1}));
}

TEST_F(NativeRectTest, RectWaitThenOpenLetsGoOnceItRan) {
    host->answers["isAdReady"] = false;
    eng::SceneObject* c = canvas();
    eng::RectTransform* r = element(w, c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    ADManager* m = ADManager::Instance();
    m->OpenYsAdWhenReady(r, "mini_video");
    EXPECT_EQ(m->ysEnumDics.count("mini_video"), 1u);
    host->answers["isAdReady"] = true;
    // A little over one second, enough for the retry that finds the ad ready.
    for (int i = 0; i < 70; ++i) step();
    EXPECT_EQ(host->count("openYsAd"), 1);
    // The wait releases the position by itself after opening the ad, with no CloseAd needed.
    EXPECT_EQ(m->ysEnumDics.count("mini_video"), 0u);
}

TEST_F(NativeRectTest, FacadeHearsTrueOnlyForAWatchedVideo) {
    std::vector<bool> heard;
    auto cb = [&](bool ok) { heard.push_back(ok); };
    KFTOOL::AdManager* ads = KFTOOL::AdManager::Instance();
    ads->OpenAd("skin_mfzs", cb);
    EXPECT_EQ(host->calls[0].method, "closeAd");  // the panels' native ad goes first
    EXPECT_EQ(host->calls[0].arg(0), "load_msg");
    ADManager::Instance()->VideoCallBack("skin_mfzs#true#5");
    ads->OpenAd("skin_mfzs", cb);
    ADManager::Instance()->VideoCallBack("skin_mfzs#false#5");
    // With no callback the ad still opens, which makes the third openAd call, and its answer adds
    // nothing to heard.
    ads->OpenAd("skin_mfzs", nullptr);
    ADManager::Instance()->VideoCallBack("skin_mfzs#true#5");
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(host->count("openAd"), 3);
}

TEST_F(NativeRectTest, FacadeHintsWhenNotReadyAndDebugSucceedsAtOnce) {
    std::vector<std::string> hints;
    // The hook is static and refers to the local list, so it has to be cleared before this test
    // returns.
    KFTOOL::AdManager::showHint = [&](const std::string& t) { hints.push_back(t); };
    host->answers["isAdReady"] = false;
    std::vector<bool> heard;
    KFTOOL::AdManager* ads = KFTOOL::AdManager::Instance();
    ads->OpenAd("skin_mfzs", [&](bool ok) { heard.push_back(ok); });
    ads->OpenAd("skin_mfzs", [&](bool ok) { heard.push_back(ok); });
    // This call, made without a callback, adds no hint: three attempts leave two hints.
    ads->OpenAd("level_fail");
    EXPECT_EQ(hints, (std::vector<std::string>{"广告准备中", "广告准备中"}));
    // Not being ready is reported by the hint alone; the callback is not even told false.
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(ads->IsAdReady("skin_mfzs"));
    EXPECT_EQ(host->count("openAd"), 0);

    // From here isAdReady still answers false, but debug mode is consulted first and makes any
    // position count as ready.
    host->answers["ISDEBUG"] = true;
    eng::LogCapture log;
    EXPECT_TRUE(ads->IsAdReady("anything"));
    ads->OpenAd("skin_mfzs", [&](bool ok) { heard.push_back(ok); });
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_EQ(host->count("openAd"), 0);
    // ISDEBUG is the last thing asked, so opening in debug mode sends the host no request after
    // it.
    EXPECT_EQ(host->calls.back().method, "ISDEBUG");
    EXPECT_TRUE(log.contains("debugReady:anything"));
    EXPECT_TRUE(log.contains("debugOpen:skin_mfzs"));
    KFTOOL::AdManager::showHint = nullptr;
}
