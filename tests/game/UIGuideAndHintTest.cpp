// The highlight guide's mask grid, holes and ray filter; the hint toast's width rule,
// its animation in unscaled time and its single instance; the guidance overlay.
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "engine/runtime/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "ui/GuideManager.h"
#include "ui/GuideMask.h"
#include "ui/GuidancePanel.h"
#include "ui/HintPanel.h"
#include "publisher/sdk/Extend/SingletonSupport.h"

namespace {

// A 600 x 400 screen, constant scale, with a 100 x 100 target centred at (300, 200).
const char* kCanvas = R"({"objects": [
  {"name": "UI", "components": {"RectTransform": {}, "Canvas": {}, "GraphicRaycaster": {}}, "children": [
    {"name": "Target", "components": {"RectTransform": {"anchoredPosition": [0, 0], "sizeDelta": [100, 100]}}},
    {"name": "Extra", "components": {"RectTransform": {"anchoredPosition": [200, 0], "sizeDelta": [50, 50]}}},
    {"name": "Finger", "components": {"RectTransform": {"sizeDelta": [20, 20]}}}]}]})";

// Each test gets its canvas loaded and one frame run before it starts. The guide is reached
// through GuideManager::inst() and not through a member of the fixture, so TearDown hides it:
// targets or content left in its lists would otherwise carry over into the next test.
class Guide : public gt::GameTest {
protected:
    void SetUp() override {
        w.input().setScreenSize(600, 400);
        eng::loadSceneText(w, kCanvas, "guide.json");
        frame();
    }
    void TearDown() override { GuideManager::inst().HideGuide(); }
    eng::RectTransform* rect(const char* path) { return w.find(path)->getComponent<eng::RectTransform>(); }
    // Null when the manager holds no mask, so a test that expects a guide checks isShowing() or
    // fetches the pointer after ShowGuide().
    GuideMask* mask() { return GuideManager::inst().guide.get(); }
};

// The target covers x 250 to 350 and y 150 to 250. With the screen's own edges that gives cuts at
// x 0, 250, 350, 600 and y 0, 150, 250, 400: 4 x 4 points around 3 x 3 cells.
TEST_F(Guide, OneTargetMakesAFourByFourGridWithOnlyTheCentreOpen) {
    GuideManager::inst().SetGuide({rect("UI/Target")}).ShowGuide();
    ASSERT_TRUE(GuideManager::inst().isShowing());
    const auto& grid = mask()->PosList();
    ASSERT_EQ(grid.size(), 4u);
    ASSERT_EQ(grid[0].size(), 4u);
    // The target's lower corner: centre (300, 200) less half its size, 50 each way.
    EXPECT_EQ(grid[1][1], (eng::Vec2{250, 150}));
    EXPECT_EQ(grid[3][3], (eng::Vec2{600, 400}));
    eng::UiMesh mesh;
    mask()->populateMesh(mesh);
    // Neighbouring cells share their corner points, so 9 cells need 16 vertices and not 36. A
    // filled cell costs two triangles, which is 6 indices.
    EXPECT_EQ(mesh.vertexCount(), 16);
    EXPECT_EQ(mesh.indices.size(), 8u * 6u) << "8 of the 9 cells filled";
    EXPECT_EQ(mask()->color, GuideManager::maskColor);
}

// ShowGuide() is called twice with no HideGuide() between. If the second call added the same
// targets again, their edges would give further cuts and the vertex count would grow; the two
// meshes are compared with each other, so the test holds no fixed number.
TEST_F(Guide, ASecondShowHandsNothingOverTwice) {
    GuideManager& g = GuideManager::inst();
    g.SetGuide({rect("UI/Target")}).AppendGuide({rect("UI/Extra")}).ShowGuide();
    eng::UiMesh once;
    mask()->populateMesh(once);
    g.ShowGuide();
    eng::UiMesh twice;
    mask()->populateMesh(twice);
    EXPECT_EQ(twice.vertexCount(), once.vertexCount());
    EXPECT_EQ(twice.indices.size(), once.indices.size());
}

TEST_F(Guide, ACellCentreOnAHoleEdgeCountsAsOutside) {
    // Two targets sharing an edge: the grid line between them is no hole of either.
    rect("UI/Extra")->setAnchoredPosition({100, 0});
    // Extra now has its centre at (400, 200) and covers x 350 to 450, so its left edge is the
    // target's right edge, at the same height.
    rect("UI/Extra")->sizeDelta = {100, 100};
    GuideManager::inst().SetGuide({rect("UI/Target")}).AppendGuide({rect("UI/Extra")}).ShowGuide();
    eng::UiMesh mesh;
    mask()->populateMesh(mesh);
    // Cuts at x 0, 250, 350, 350, 450, 600 and y 0, 150, 150, 250, 250, 400: the
    // zero-width cells' centres lie on the holes' edges, so they are filled.
    EXPECT_EQ(mask()->PosList()[0].size(), 6u);
    // Equal cuts are kept and not merged, so 6 cuts each way give 25 cells. The column from 350 to
    // 350 has its centre at x 350, on the edge of both holes; counting the edge as inside would
    // open it as well and leave fewer than 23 cells filled.
    EXPECT_EQ(mesh.indices.size() / 6, 25u - 2u) << "5 x 5 cells, only the two holes open";
}

TEST_F(Guide, TapsPassOnlyOverTargetsAndContentIsLiftedAndReturned) {
    eng::RectTransform* finger = rect("UI/Finger");
    // Taken before ShowGuide() moves the finger under the mask, to prove later that HideGuide()
    // restores its place among its siblings as well as its parent.
    int index = finger->transform().siblingIndex();
    GuideManager::inst().SetGuide({rect("UI/Target")}).AppendGuide({rect("UI/Extra")}).SetGuideContent({finger}).ShowGuide();
    EXPECT_EQ(finger->transform().parent(), &mask()->transform()) << "drawn above the dimming";
    // The answer is from the mask's side: false means the mask is not hit and the tap goes on to
    // what lies below, true means the mask takes it.
    EXPECT_FALSE(mask()->isRaycastLocationValid({300, 200}, nullptr)) << "the target takes the tap";
    EXPECT_TRUE(mask()->isRaycastLocationValid({20, 20}, nullptr)) << "the mask swallows it";
    // (500, 200) is the centre of Extra, 200 to the right of the screen's middle. AppendGuide()
    // opens a hole to look through, while SetGuide() names the target that may be tapped.
    EXPECT_TRUE(mask()->isRaycastLocationValid({500, 200}, nullptr)) << "an extra hole does not pass taps";
    // A Ref turns empty when its object is destroyed, so it can still be asked after HideGuide(),
    // when a plain pointer could dangle.
    eng::Ref<GuideMask> m(mask());
    GuideManager::inst().HideGuide();
    EXPECT_FALSE(GuideManager::inst().isShowing());
    EXPECT_EQ(finger->transform().parent(), &w.find("UI")->transform());
    EXPECT_EQ(finger->transform().siblingIndex(), index);
    frame();
    EXPECT_FALSE(m.get()) << "hiding destroys the mask";
    GuideManager::inst().HideGuide();  // nothing shown: only the lists are cleared
}

TEST_F(Guide, AutoRefreshFollowsAMovingTargetAndALostParentTakesTheContentDown) {
    eng::RectTransform* finger = rect("UI/Finger");
    GuideManager::inst().SetGuide({rect("UI/Target")}).SetGuideContent({finger}).ShowGuide(true);
    EXPECT_TRUE(GuideManager::inst().isAutoRefresh());
    rect("UI/Target")->setAnchoredPosition({-100, 0});
    frame();
    // The target's centre moved from x 300 to 200, so its left edge is 200 - 50 = 150. Without the
    // refresh the bounds would still start at 250.
    EXPECT_FLOAT_EQ(mask()->Bounds().at(0).min.x, 150);
    // The plain finger pointer must not be used once the object is destroyed below; this Ref can
    // be.
    eng::Ref<eng::RectTransform> f(finger);
    // The finger's recorded parent goes: the finger stays under the mask and goes with it.
    finger->transform().setParent(&w.createObject("Holder")->transform(), true);
    GuideManager::inst().SetGuideContent({finger});
    ContentInfo info(finger);
    w.destroyImmediate(info.parent.get());
    EXPECT_FALSE(f.get());
}

// The target has no parent, so there is no canvas above it to carry a mask. Two outcomes are
// accepted: no mask at all, or one that has marked itself hidden.
TEST_F(Guide, WithoutACanvasTheGuideHidesItself) {
    eng::SceneObject* loose = w.createObject("Loose");
    auto* r = loose->addComponent<eng::RectTransform>();
    GuideManager::inst().SetGuide({r}).ShowGuide();
    EXPECT_TRUE(mask() == nullptr || mask()->IsHideGuide());
}

/// A world of its own per test; singletons of an earlier world are forgotten.
struct HintWorld {
    gt::Registered reg;
    eng::World w;
    HintWorld() { Kf::Extend::resetAllSingletons(); }
    // A destructor's body runs before the members are destroyed, so the singletons are forgotten
    // while the world they belong to still exists.
    ~HintWorld() { Kf::Extend::resetAllSingletons(); }
};

size_t boxWidth(HintPanel& h) { return size_t(h.ImagePlimsel->getComponent<eng::RectTransform>()->sizeDelta.x); }

TEST(Hint, SeventeenCharactersFitTheTextEighteenGetAFixedWidth) {
    HintWorld hw;
    // The world holds no panel at this point, so Instance() has to make one itself.
    HintPanel* h = HintPanel::Instance();
    ASSERT_NE(h, nullptr);
    // The limit counts characters, not bytes: these 17 take 51 bytes in UTF-8. The same panel is
    // then shown again with 18, so both fitters must be set anew by Show().
    h->Show("一二三四五六七八九十一二三四五六七");  // 17
    EXPECT_EQ(h->ImageTer->horizontalFit, eng::FitMode::PreferredSize);
    EXPECT_EQ(h->TextTer->horizontalFit, eng::FitMode::PreferredSize);
    h->Show("一二三四五六七八九十一二三四五六七八");  // 18
    EXPECT_EQ(h->ImageTer->horizontalFit, eng::FitMode::Unconstrained);
    EXPECT_EQ(h->TextTer->horizontalFit, eng::FitMode::Unconstrained);
    EXPECT_EQ(boxWidth(*h), 500u);
    EXPECT_EQ(h->text->text, "一二三四五六七八九十一二三四五六七八");
    EXPECT_EQ(h->ImagePlimsel->name, "Image");
    EXPECT_EQ(h->ImagePlimsel->transform().parent()->object().name, "Cansas");
}

TEST(Hint, TheToastGrowsAndShrinksAwayWhileTheGameIsPaused) {
    HintWorld hw;
    eng::World& w = hw.w;
    w.clock().timeScale = 0;
    HintPanel::Instance()->Show("广告准备中");
    // The same box serves both messages, so this reference stays good across the second Show().
    eng::SceneObject& box = *HintPanel::Instance()->ImagePlimsel;
    EXPECT_FLOAT_EQ(box.transform().localScale().x, 0.5f);
    for (int i = 0; i < 60; ++i) gt::frame(w);
    EXPECT_NEAR(box.transform().localScale().x, 1.0f, 1e-3) << "a second of unscaled time";
    EXPECT_TRUE(box.activeSelf());
    // Growing has ended by now and the box is still active; these further frames cover the
    // shrinking.
    for (int i = 0; i < 40; ++i) gt::frame(w);
    EXPECT_FALSE(box.activeSelf()) << "shrunk away and hidden";
    // The last run left the box inactive and shrunk, so Show() has to switch it on again and set
    // its scale before the animation starts.
    HintPanel::Instance()->Show("again");
    EXPECT_TRUE(box.activeSelf());
    EXPECT_FLOAT_EQ(box.transform().localScale().x, 0.5f) << "a new message starts again from half size";
}

TEST(Hint, TwoPanelsInTheSceneAreAnError) {
    HintWorld hw;
    eng::World& w = hw.w;
    w.createObject("A")->addComponent<HintPanel>();
    w.createObject("B")->addComponent<HintPanel>();
    // The capture must stand before Instance() is called, because the message is logged during
    // that call.
    eng::LogCapture log;
    // The error is logged, but the caller still gets a panel.
    EXPECT_NE(HintPanel::Instance(), nullptr);
    EXPECT_TRUE(log.contains("不应该存在多个单例！"));
}

TEST(Guidance, ShowingHidesTheGamePanelPartAndLightingBringsItBack) {
    gt::Registered reg;
    eng::World w;
    eng::loadSceneText(w, R"({"objects": [{"name": "Panel"},
      {"name": "Guide", "components": {"CanvasGroup": {"alpha": 0}, "GuidancePanel": {"UIPanel": "Panel"}}}]})", "g.json");
    gt::frame(w);
    GuidancePanel* g = GuidancePanel::Inst();
    ASSERT_NE(g, nullptr);
    // The two objects are hidden in different ways: Panel is switched inactive, while Guide stays
    // active and has its group's alpha set to 0 or 1.
    g->SetAlpha(true);
    EXPECT_FALSE(gt::rootNamed(w, "Panel")->activeSelf());
    EXPECT_EQ(w.find("Guide")->getComponent<eng::CanvasGroup>()->alpha, 1);
    g->SetAlpha(false);
    EXPECT_TRUE(gt::rootNamed(w, "Panel")->activeSelf());
    EXPECT_EQ(w.find("Guide")->getComponent<eng::CanvasGroup>()->alpha, 0);
    w.destroyImmediate(w.find("Guide"));
    // Inst() must answer null once its panel is destroyed, not a stale pointer.
    EXPECT_EQ(GuidancePanel::Inst(), nullptr);
}

}  // namespace
