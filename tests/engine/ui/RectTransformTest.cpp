// Rect transforms and the canvas scaler: rectangles from anchors, pivots and size
// deltas; nesting; reparenting; bounds; scale factors on three screens.
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"

namespace {

using namespace eng;

// Compares the four edges separately without stopping, so a failure shows which edges are off, and
// the label tells which case it was.
void expectRect(const ScreenRect& s, const ScreenRect& e, const std::string& what) {
    EXPECT_NEAR(s.min.x, e.min.x, 1e-3) << what;
    EXPECT_NEAR(s.min.y, e.min.y, 1e-3) << what;
    EXPECT_NEAR(s.max.x, e.max.x, 1e-3) << what;
    EXPECT_NEAR(s.max.y, e.max.y, 1e-3) << what;
}

TEST(RectTransform, RectangleFromAnchorsPivotAndSizeDelta) {
    struct Case {
        const char* name;
        // The size is the anchor span plus sizeDelta, and the pivot lies at pos from the anchor
        // point. For the bar along the top: width 1280 - 20 = 1260, height 0 + 50, pivot at (640,
        // 720 - 10). That gives x 10..1270 and, with the pivot on the top edge, y 660..710.
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, pos;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"box at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40}, {0, 0}, {{540, 340}, {740, 380}}},
        {"fills the screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {{0, 0}, {1280, 720}}},
        {"bar along the top, inset", {0, 1}, {1, 1}, {0.5f, 1}, {-20, 50}, {0, -10}, {{10, 660}, {1270, 710}}},
        {"corner pivot bottom-right", {1, 0}, {1, 0}, {1, 0}, {50, 50}, {0, 0}, {{1230, 0}, {1280, 50}}},
        {"pivot top-left moved", {0, 1}, {0, 1}, {0, 1}, {100, 60}, {20, -30}, {{20, 630}, {120, 690}}},
        {"stretch with a margin", {0, 0}, {1, 1}, {0, 0}, {-100, -100}, {50, 50}, {{50, 50}, {1230, 670}}},
    };
    for (const Case& c : cases) {
        World w;
        w.input().setScreenSize(1280, 720);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        // Created without the element helper, so that each value comes from the case and none from
        // the helper's defaults.
        auto* r = w.createObject("E", cv)->addComponent<RectTransform>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->sizeDelta = c.sizeDelta;
        r->setAnchoredPosition(c.pos);
        // Read without stepping the world: the rectangle follows from the current fields and needs
        // no frame.
        expectRect(r->screenRect(), c.expected, c.name);
        EXPECT_NEAR(r->anchoredPosition().x, c.pos.x, 1e-4) << c.name;
        // Offsets describe the same rectangle: setting them back changes nothing.
        Vec2 lo = r->offsetMin(), hi = r->offsetMax();
        // Both offsets were read before either is written, so the second write does not depend on
        // what the first one did.
        r->setOffsetMin(lo);
        r->setOffsetMax(hi);
        expectRect(r->screenRect(), c.expected, std::string(c.name) + " after offsets");
    }
}

TEST(RectTransform, NestedElementsAnchorToTheirParent) {
    World w;
    w.input().setScreenSize(1000, 500);
    SceneObject* cv = uitest::canvas(w, "Canvas");
    RectTransform* panel = uitest::element(w, "Panel", cv, {400, 200}, {-100, 0});  // 200..600 x 150..350
    // The anchored position is kept while the pivot changes, so the rectangle shifts by half its
    // size, from 200..600 to 400..800 across and from 150..350 to 250..450 up.
    panel->pivot = {0, 0};  // moves the panel: its bottom-left now sits at the anchored point
    RectTransform* child = uitest::element(w, "Child", &panel->object(), {-20, -20}, {0, 0}, {0, 0});
    // The element was made with both anchors at the bottom-left. Moving the upper one to (1, 1)
    // makes it stretch, and its size of -20 now means 20 less than the panel.
    child->anchorMax = {1, 1};
    expectRect(panel->screenRect(), {{400, 250}, {800, 450}}, "panel");
    expectRect(child->screenRect(), {{410, 260}, {790, 440}}, "child fills the panel less 10 a side");
    std::array<Vec3, 4> c = child->worldCorners();
    EXPECT_NEAR(c[1].y, 440, 1e-3) << "top-left is the second corner";
    EXPECT_NEAR(c[3].x, 790, 1e-3) << "bottom-right is the fourth corner";
    // The parent grows: the stretched child follows, keeping its margins.
    panel->sizeDelta = {600, 200};
    expectRect(child->screenRect(), {{410, 260}, {990, 440}}, "child after the panel grew");
}

TEST(RectTransform, ReparentKeepsTheWorldPositionOrTheAnchoredPosition) {
    for (bool stays : {true, false}) {
        World w;
        w.input().setScreenSize(800, 600);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        RectTransform* a = uitest::element(w, "A", cv, {200, 200}, {-200, 0});
        RectTransform* b = uitest::element(w, "B", cv, {200, 200}, {200, 100});
        RectTransform* item = uitest::element(w, "Item", &a->object(), {50, 50}, {10, 20});
        ScreenRect before = item->screenRect();
        // A is centred at (200, 300) and B at (600, 400), so the item starts at (210, 320).
        // Keeping its place under B needs an anchored x of 210 - 600 = -390.
        item->setParent(&b->transform(), stays);
        if (stays) {
            expectRect(item->screenRect(), before, "kept on screen");
            EXPECT_NEAR(item->anchoredPosition().x, -390, 1e-3);
        } else {
            EXPECT_NEAR(item->anchoredPosition().x, 10, 1e-3);
            // Keeping the anchored 10 instead moves the item on screen, to 10 right of B's centre.
            EXPECT_NEAR(item->screenRect().center().x, 400 + 200 + 10, 1e-3);
        }
        // A plain Transform re-parent with the world position kept works the same.
        ScreenRect now = item->screenRect();
        // Goes through the Transform and not the RectTransform, so the anchored position has to be
        // brought in line on this path too.
        item->transform().setParent(&a->transform(), true);
        expectRect(item->screenRect(), now, "transform reparent keeps the world position");
    }
}

TEST(RectTransform, BoundsRelativeToAnotherAndSiblingOrder) {
    World w;
    w.input().setScreenSize(800, 600);
    SceneObject* cv = uitest::canvas(w, "Canvas");
    RectTransform* mask = uitest::element(w, "Mask", cv, {0, 0}, {0, 0}, {0, 0});
    mask->anchorMax = {1, 1};
    // The bounds are measured from the mask's pivot. With it in the bottom-left corner they equal
    // screen coordinates here: 400 - 50 = 350 to 450, and 300 - 25 = 275 to 325.
    mask->pivot = {0, 0};
    RectTransform* target = uitest::element(w, "Target", cv, {100, 50}, {0, 0});
    UiBounds b = RectTransform::boundsRelativeTo(mask->transform(), *target);
    EXPECT_NEAR(b.min.x, 350, 1e-3);
    EXPECT_NEAR(b.min.y, 275, 1e-3);
    EXPECT_NEAR(b.max.x, 450, 1e-3);
    EXPECT_NEAR(b.max.y, 325, 1e-3);
    target->transform().setLocalScale({2, 2, 1});
    b = RectTransform::boundsRelativeTo(mask->transform(), *target);
    EXPECT_NEAR(b.max.x - b.min.x, 200, 1e-3) << "the scale counts";
    // Target was created second. Moving it to the front pushes Mask to index 1.
    target->transform().setSiblingIndex(0);
    EXPECT_EQ(target->transform().siblingIndex(), 0);
    EXPECT_EQ(mask->transform().siblingIndex(), 1);
}

TEST(CanvasScaler, ScalesWithTheScreenFromTheReference) {
    struct Case {
        const char* name;
        int w, h;
        // Weighs the two ratios: 0 takes width / 640, 1 takes height / 1136. Halfway is their
        // geometric mean and not the average: for 1080 x 2400, sqrt(1.6875 x 2.1127) is about
        // 1.888.
        float match;
        float factor;
    };
    // A portrait layout of 640 x 1136 on three screens, matching width or height.
    const Case cases[] = {
        {"same as the reference", 640, 1136, 1, 1.0f},
        {"landscape desktop, by height", 1280, 720, 1, 720.0f / 1136},
        {"landscape desktop, by width", 1280, 720, 0, 2.0f},
        {"tall phone, by height", 1080, 2400, 1, 2400.0f / 1136},
        {"tall phone, half and half", 1080, 2400, 0.5f, std::sqrt((1080.0f / 640) * (2400.0f / 1136))},
    };
    for (const Case& c : cases) {
        World w;
        w.input().setScreenSize(c.w, c.h);
        SceneObject* cv = uitest::canvas(w, "Canvas", 0, {640, 1136}, c.match);
        EXPECT_NEAR(cv->getComponent<Canvas>()->scaleFactor(), c.factor, 1e-4) << c.name;
        // A 100 x 50 box anchored at the top-right corner, 10 units in.
        RectTransform* box = uitest::element(w, "Box", cv, {100, 50}, {-60, -35}, {1, 1});
        ScreenRect s = box->screenRect();
        EXPECT_NEAR(s.max.x, float(c.w) - 10 * c.factor, 1e-2) << c.name;
        EXPECT_NEAR(s.max.y, float(c.h) - 10 * c.factor, 1e-2) << c.name;
        EXPECT_NEAR(s.size().x, 100 * c.factor, 1e-2) << c.name;
        // The canvas itself covers the screen.
        expectRect(cv->getComponent<RectTransform>()->screenRect(), {{0, 0}, {float(c.w), float(c.h)}}, c.name);
    }
}

TEST(CanvasScaler, ResizingTheScreenMovesAnchoredElements) {
    World w;
    w.input().setScreenSize(640, 1136);
    SceneObject* cv = uitest::canvas(w, "Canvas", 0, {640, 1136}, 1);
    RectTransform* box = uitest::element(w, "Box", cv, {100, 100}, {-50, -50}, {1, 1});
    EXPECT_NEAR(box->screenRect().max.x, 640, 1e-3);
    // Only the width changes and the scaler matches height, so the factor stays 1 and the box
    // moves without being resized. No frame is stepped in between: the new size must show in the
    // next read.
    w.input().setScreenSize(1280, 1136);
    EXPECT_NEAR(box->screenRect().max.x, 1280, 1e-3) << "anchored to the right edge, it follows it";
}

}  // namespace
