// A paged scroll view driven by the pointer: drags turn pages, taps still reach
// the entries, arrows turn pages from code.
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include "UiTestUtil.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask.h"

namespace {

using namespace eng;

struct Pages {
    World w;
    ScrollView* view = nullptr;
    Button* first = nullptr;
    int taps = 0;
    Pages() {
        w.input().setScreenSize(640, 480);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        RectTransform* port = uitest::image(w, "View", cv, {300, 100})->rectTransform();  // 170..470 x 190..290
        port->object().addComponent<RectMask>();
        view = port->object().addComponent<ScrollView>();
        view->paged = true;
        RectTransform* content = uitest::element(w, "Content", &port->object(), {0, 100}, {0, 0}, {0, 1});
        content->pivot = {0, 1};
        content->setAnchoredPosition({0, 0});
        auto* row = content->object().addComponent<HorizontalLayoutGroup>();
        row->childControlWidth = row->childControlHeight = false;
        row->childForceExpandWidth = row->childForceExpandHeight = false;
        auto* fit = content->object().addComponent<ContentSizeFitter>();
        fit->horizontalFit = FitMode::PreferredSize;
        view->content = &content->object();
        for (int i = 0; i < 9; ++i) {
            Image* img = uitest::image(w, "Entry" + std::to_string(i), &content->object(), {100, 100});
            if (i == 0) {
                first = img->object().addComponent<Button>();
                first->onClick.subscribe([this] { ++taps; });
            }
        }
        step();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) w.step(1.0 / 60);
    }
    void mouse(Vec2 p, int left) {
        w.input().beginFrame();
        w.input().setMousePosition(p);
        if (left >= 0) w.input().mouseButton(0, left == 1);
        step();
    }
    float contentLeft() { return w.find("Canvas/View/Content")->getComponent<RectTransform>()->screenRect().min.x; }
};

TEST(ScrollView, DragsTurnPagesAndTapsStillReachEntries) {
    Pages p;
    EXPECT_EQ(p.view->pageCount(), 3);
    EXPECT_NEAR(p.contentLeft(), 170, 1e-3);
    // A tap on the first entry is a tap.
    p.mouse({220, 240}, 1);
    p.mouse({220, 240}, 0);
    EXPECT_EQ(p.taps, 1);
    // A drag of 80 px to the left from the same entry turns one page, and taps nothing.
    p.mouse({220, 240}, 1);
    for (int x = 210; x >= 140; x -= 10) p.mouse({float(x), 240}, -1);
    p.mouse({140, 240}, 0);
    EXPECT_EQ(p.taps, 1);
    EXPECT_EQ(p.view->currentPage(), 1);
    p.step(30);
    EXPECT_NEAR(p.contentLeft(), 170 - 300, 0.5) << "glided to the second page";
    // A short drag snaps back.
    p.mouse({300, 240}, 1);
    for (int x = 310; x <= 330; x += 10) p.mouse({float(x), 240}, -1);
    p.mouse({330, 240}, 0);
    p.step(30);
    EXPECT_EQ(p.view->currentPage(), 1);
    EXPECT_NEAR(p.contentLeft(), 170 - 300, 0.5);
    // Arrows from code, clamped at the ends.
    int changes = 0;
    p.view->onPageChanged.subscribe([&](int) { ++changes; });
    p.view->nextPage();
    p.view->nextPage();
    p.step(30);
    EXPECT_EQ(p.view->currentPage(), 2);
    EXPECT_NEAR(p.contentLeft(), 170 - 600, 0.5);
    p.view->setPage(0, false);
    EXPECT_NEAR(p.contentLeft(), 170, 1e-3);
    EXPECT_EQ(changes, 2);
    // Entries scrolled out of the viewport are clipped: the pointer passes them.
    p.view->setPage(1, false);
    p.step();
    EXPECT_EQ(p.w.events().pick(p.w, {120, 240}), nullptr) << "left of the viewport: entry 0 is clipped away";
}

}  // namespace
