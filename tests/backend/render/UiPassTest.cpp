// The UI drawn over the scene, read back: a sliced sprite, a plain image dimmed by a
// canvas group, and a text, all in one draw call for their canvas; a dim over the
// whole screen and the first-run guide's dim with its hole.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderTestUtil.h"
#include "backend/gl/Png.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Resources.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "ui/GuideManager.h"

namespace {

using namespace eng;

using UiPass = rtest::OffscreenTest<320, 240>;

// A 320 x 240 screen's canvas.
SceneObject* canvas(World& w) {
    w.input().setScreenSize(320, 240);
    SceneObject* cv = w.createObject("Canvas");
    cv->addComponent<RectTransform>();
    cv->addComponent<Canvas>();
    cv->addComponent<GraphicRaycaster>();
    return cv;
}

RectTransform* element(World& w, const char* name, SceneObject* parent, Vec2 size, Vec2 pos) {
    auto* r = w.createObject(name, parent)->addComponent<RectTransform>();
    r->sizeDelta = size;
    r->setAnchoredPosition(pos);
    return r;
}

TEST_F(UiPass, DrawsImagesAndTextOverTheScene) {
    // A 16 x 16 frame sprite: a white 4-pixel border around a red middle.
    std::vector<uint8_t> px(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            uint8_t* p = &px[size_t(y * 16 + x) * 4];
            p[0] = 255, p[1] = border ? 255 : 0, p[2] = border ? 255 : 0, p[3] = 255;
        }
    ASSERT_TRUE(Resources::registerSprite("test_frame", 16, 16, px, {4, 4, 4, 4}));

    World w;
    SceneObject* cv = canvas(w);
    auto* framed = element(w, "Frame", cv, {120, 80}, {-80, 40})->object().addComponent<Image>();
    framed->sprite = "test_frame";
    framed->type = ImageType::Sliced;
    SceneObject* dim = &element(w, "Dim", cv, {80, 80}, {80, 40})->object();
    dim->addComponent<CanvasGroup>()->alpha = 0.5f;
    element(w, "Green", dim, {80, 80}, {0, 0})->object().addComponent<Image>()->color = {0, 1, 0, 1};
    auto* text = element(w, "Label", cv, {300, 60}, {0, -70})->object().addComponent<Text>();
    text->text = "Fire 烟花";
    text->fontSize = 36;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = {1, 1, 0, 1};
    w.step(1.0 / 60);

    rtest::Image img = draw(gatherRenderFrame(w, 320, 240));
    if (const char* out = std::getenv("FW_UI_SHOT")) backend::writePng(out, img.w, img.h, img.rgba, nullptr);
    // Frame at x 20..140, y 120..200: white border, red middle stretched.
    rtest::Rgb border = img.at(22, 160), middle = img.at(80, 160);
    EXPECT_GT(border.lum(), 230);
    EXPECT_GT(middle.r, 230);
    EXPECT_LT(middle.g, 20);
    // Green at half alpha over the dark sky.
    rtest::Rgb green = img.at(240, 160);
    EXPECT_NEAR(green.g, 128, 12);
    EXPECT_LT(green.r, 20);
    // The text: yellow pixels somewhere in its box, dark sky around.
    int yellow = 0;
    for (int y = 20; y < 80; ++y)
        for (int x = 10; x < 310; ++x) {
            rtest::Rgb p = img.at(x, y);
            if (p.r > 200 && p.g > 200 && p.b < 80) ++yellow;
        }
    EXPECT_GT(yellow, 200) << "glyphs drawn";
    EXPECT_LT(img.at(5, 5).lum(), 60) << "outside the UI the scene shows";
    EXPECT_EQ(w.ui().drawList().batches.size(), 1u) << "one canvas, one atlas, one draw";
    // New glyphs in a later frame reach the texture too (only their rows are sent).
    text->text = "Glow 夜空";
    w.step(1.0 / 60);
    img = draw(gatherRenderFrame(w, 320, 240));
    if (const char* out = std::getenv("FW_UI_SHOT2")) backend::writePng(out, img.w, img.h, img.rgba, nullptr);
    yellow = 0;
    for (int y = 20; y < 80; ++y)
        for (int x = 10; x < 310; ++x) {
            rtest::Rgb p = img.at(x, y);
            if (p.r > 200 && p.g > 200 && p.b < 80) ++yellow;
        }
    EXPECT_GT(yellow, 200) << "the new glyphs drawn";
}

TEST_F(UiPass, ScreenDimAndTheGuidesDimDarkenAllButTheHole) {
    World w;
    SceneObject* cv = canvas(w);
    // A menu's backdrop over the whole screen (the renderer may blend it in its
    // composite), and an entry on it.
    RectTransform* back = element(w, "Backdrop", cv, {0, 0}, {0, 0});
    back->anchorMin = {0, 0};
    back->anchorMax = {1, 1};
    back->object().addComponent<Image>()->color = {0.2f, 0.3f, 0.9f, 0.5f};
    RectTransform* entry = element(w, "Entry", cv, {60, 40}, {-60, 0});
    entry->object().addComponent<Image>()->color = {0.1f, 0.9f, 0.2f, 1};
    element(w, "Badge", cv, {40, 20}, {80, 60})->object().addComponent<Image>()->color = {0.9f, 0.2f, 0.1f, 1};
    w.step(1.0 / 60);
    RenderFrame f = gatherRenderFrame(w, 320, 240);
    RenderFrame bare = f;
    bare.ui = nullptr;
    const rtest::Image sky = draw(bare), menu = draw(f);
    // Outside the entry (100, 60) and inside it (100, 120), origin bottom-left.
    rtest::Rgb s = sky.at(250, 60), m = menu.at(250, 60), e = menu.at(100, 120);
    EXPECT_NEAR(m.r, s.r * 0.5 + 0.2 * 255 * 0.5, 2);
    EXPECT_NEAR(m.g, s.g * 0.5 + 0.3 * 255 * 0.5, 2);
    EXPECT_NEAR(m.b, s.b * 0.5 + 0.9 * 255 * 0.5, 2) << "the backdrop blends over the scene";
    EXPECT_NEAR(e.g, 230, 2) << "and the entry lies over the backdrop";

    // The guide's dim over it all but the entry, at full size and at the low preset's
    // reduced scale.
    const Quality qualities[] = {Quality::Medium, Quality::Low};
    std::vector<rtest::Image> plains;
    for (Quality q : qualities) {
        renderer->setQuality(qualitySettings(q));
        plains.push_back(draw(f));
    }
    GuideManager::inst().SetGuide({entry}).ShowGuide();
    w.step(1.0 / 60);
    const RenderFrame withGuide = gatherRenderFrame(w, 320, 240);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(qualityName(qualities[i]));
        renderer->setQuality(qualitySettings(qualities[i]));
        const rtest::Image &plain = plains[i], guided = draw(withGuide);
        for (auto [x, y] : {std::pair{250, 60}, {10, 10}, {300, 230}, {100, 150}, {68, 120}, {240, 180}}) {
            rtest::Rgb before = plain.at(x, y), after = guided.at(x, y);
            EXPECT_NEAR(after.r, before.r * 0.5, 1.5) << x << "," << y;
            EXPECT_NEAR(after.g, before.g * 0.5, 1.5) << x << "," << y;
            EXPECT_NEAR(after.b, before.b * 0.5, 1.5) << "dimmed by half outside the hole at " << x << "," << y;
        }
        for (auto [x, y] : {std::pair{100, 120}, {71, 101}, {128, 138}}) {
            rtest::Rgb before = plain.at(x, y), after = guided.at(x, y);
            EXPECT_EQ(after.r, before.r);
            EXPECT_EQ(after.g, before.g);
            EXPECT_EQ(after.b, before.b) << "untouched in the hole at " << x << "," << y;
        }
    }
    GuideManager::inst().HideGuide();
}

}  // namespace
