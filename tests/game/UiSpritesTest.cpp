// The sprites the UI draws for itself: every exported name drawn once, at a size its
// slicing fits, the same bytes every time, and shapes where the screens expect them;
// registered with the game's components, and the "Finger" template that shows one.
#include <gtest/gtest.h>

#include <set>

#include "GameTestUtil.h"
#include "engine/runtime/Resources.h"
#include "engine/ui/Image.h"
#include "ui/UiSprites.h"

namespace {

using ui_sprites::UiSprite;

int alphaAt(const UiSprite& s, int x, int y) { return s.rgba[(size_t(y) * size_t(s.width) + size_t(x)) * 4 + 3]; }

const UiSprite& find(const std::vector<UiSprite>& all, std::string_view name) {
    for (const UiSprite& s : all)
        if (s.name == name) return s;
    throw std::runtime_error("no sprite " + std::string(name));
}

TEST(UiSprites, EveryNameIsDrawnOnceAndItsSlicesFit) {
    std::vector<UiSprite> all = ui_sprites::makeUiSprites();
    ASSERT_EQ(all.size(), ui_sprites::kAll.size());
    std::set<std::string> names;
    for (size_t i = 0; i < all.size(); ++i) {
        const UiSprite& s = all[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.name, ui_sprites::kAll[i]);
        EXPECT_TRUE(names.insert(s.name).second);
        ASSERT_GT(s.width, 0);
        ASSERT_EQ(s.rgba.size(), size_t(s.width) * size_t(s.height) * 4);
        EXPECT_LT(s.border.left + s.border.right, s.width) << "a middle left to stretch";
        EXPECT_LT(s.border.bottom + s.border.top, s.height);
        int shown = 0;
        for (size_t k = 3; k < s.rgba.size(); k += 4) shown += s.rgba[k] > 100;
        EXPECT_GT(shown, s.width * s.height / 50) << "something is drawn";
    }
    EXPECT_EQ(ui_sprites::makeUiSprites()[10].rgba, all[10].rgba) << "the same bytes every time";
}

TEST(UiSprites, ShapesStandWhereTheScreensPutThem) {
    std::vector<UiSprite> all = ui_sprites::makeUiSprites();
    struct Case {
        std::string_view name;
        int x, y;
        bool opaque;
    };
    const Case cases[] = {
        // sliced frames: a solid face, the corners cut round
        {ui_sprites::kFrame, 32, 32, true},       {ui_sprites::kFrame, 0, 0, false},
        {ui_sprites::kButton, 32, 32, true},      {ui_sprites::kButton, 63, 63, false},
        // the dimming's piece: solid in the middle, gone at its rim
        {ui_sprites::kDim, 64, 64, true},         {ui_sprites::kDim, 64, 1, false},
        // a selection mark is a ring: its middle shows the entry
        {ui_sprites::kSelected, 32, 32, false},   {ui_sprites::kSelected, 32, 3, true},
        // glyphs stand clear of their corners
        {ui_sprites::kIconSun, 32, 32, true},     {ui_sprites::kIconSun, 1, 1, false},
        {ui_sprites::kArrowLeft, 63, 32, false},  {ui_sprites::kArrowRight, 0, 32, false},
        // the finger points up: its tip near the top middle, nothing in the top corners
        {ui_sprites::kFinger, 64, 24, true},      {ui_sprites::kFinger, 2, 2, false},
        {ui_sprites::kFinger, 125, 2, false},
    };
    for (const Case& c : cases) {
        const UiSprite& s = find(all, c.name);
        int a = alphaAt(s, c.x, c.y);
        if (c.opaque)
            EXPECT_GT(a, 200) << c.name << " at " << c.x << ", " << c.y;
        else
            EXPECT_LT(a, 30) << c.name << " at " << c.x << ", " << c.y;
    }
}

class UiSpriteResources : public gt::GameTest {};

TEST_F(UiSpriteResources, TheGameRegistersThemAndTheFingerTemplateShowsItsHand) {
    for (std::string_view name : ui_sprites::kAll) EXPECT_NE(eng::Resources::sprite(name), nullptr) << name;
    const eng::Sprite* frame = eng::Resources::sprite("out_ui_kuang");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->border.left, 20);
    EXPECT_EQ(frame->border.top, 20);

    eng::loadTemplateFiles(w, {gt::kAssets + "/templates/Finger.json"});
    eng::SceneObject* finger = eng::Resources::instantiate(w, "Finger");
    ASSERT_NE(finger, nullptr);
    auto* img = finger->getComponent<eng::Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->sprite, ui_sprites::kFinger);
    EXPECT_FALSE(img->raycastTarget) << "the entry under the finger takes the tap";
}

}  // namespace
