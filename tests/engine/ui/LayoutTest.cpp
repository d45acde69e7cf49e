// Layout groups and content size fitters, stepped through the frame's UI stage.
#include "engine/ui/Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "engine/ui/Text.h"

namespace {

using namespace eng;

// Layout takes effect during the world's step, so the tests call this after changing settings and
// before reading rectangles.
void stepUi(World& w) { w.step(1.0 / 60); }

ScreenRect rectOf(World& w, const std::string& path) {
    SceneObject* o = w.find(path);
    // Does not stop the test: a wrong path is reported with its name, and the empty rectangle
    // returned below lets the remaining checks run. An object that is found must have a
    // RectTransform.
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<RectTransform>()->screenRect() : ScreenRect{};
}

TEST(LayoutGroups, RowsAndColumnsWithPaddingSpacingAndAlignment) {
    struct Case {
        const char* name;
        bool vertical;
        bool control;  // the group sizes its children (to their preferred 40 x 20)
        TextAnchor align;
        // Screen rectangles with y pointing up, in child order. In the middle-right row the
        // children need 3 x 40 + 2 x 5 = 130, so they start at 200 - 6 - 130 = 64. Vertically the
        // padding leaves 8..96, and 20 centred in that is 42..62.
        std::vector<ScreenRect> expected;
    };
    // A 200 x 100 group at the origin (bottom-left) of an 800 x 600 screen, padding
    // left 10, right 6, top 4, bottom 8, spacing 5, children of 40 x 20.
    const Case cases[] = {
        {"row, upper left", false, false, TextAnchor::UpperLeft,
         {{{10, 76}, {50, 96}}, {{55, 76}, {95, 96}}, {{100, 76}, {140, 96}}}},
        {"row, middle right", false, false, TextAnchor::MiddleRight,
         {{{64, 42}, {104, 62}}, {{109, 42}, {149, 62}}, {{154, 42}, {194, 62}}}},
        {"column, upper centre", true, false, TextAnchor::UpperCenter,
         {{{82, 76}, {122, 96}}, {{82, 51}, {122, 71}}, {{82, 26}, {122, 46}}}},
        {"column controlling width: stretched across", true, true, TextAnchor::UpperLeft,
         {{{10, 76}, {194, 96}}, {{10, 51}, {194, 71}}, {{10, 26}, {194, 46}}}},
    };
    for (const Case& c : cases) {
        World w;
        w.input().setScreenSize(800, 600);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        // Size, then position, then anchor: with the anchor in the bottom-left corner, a centre at
        // (100, 50) puts the group's own corner on the origin.
        RectTransform* g = uitest::element(w, "G", cv, {200, 100}, {100, 50}, {0, 0});
        // The two branches have different types, so one is cast to the common base to give the
        // conditional a single type.
        HorizontalOrVerticalLayoutGroup* lg = c.vertical ? static_cast<HorizontalOrVerticalLayoutGroup*>(
                                                               g->object().addComponent<VerticalLayoutGroup>())
                                                         : g->object().addComponent<HorizontalLayoutGroup>();
        // In the order left, right, top, bottom.
        lg->padding = {10, 6, 4, 8};
        lg->spacing = 5;
        lg->childAlignment = c.align;
        lg->childControlWidth = c.control;
        lg->childControlHeight = c.control;
        // Only the controlled column expands, and only in width: its children fill 200 - 10 - 6 =
        // 184, from 10 to 194. With height expansion off they keep their preferred 20.
        lg->childForceExpandWidth = c.control && c.vertical;
        lg->childForceExpandHeight = false;
        for (int i = 0; i < 3; ++i) {
            RectTransform* ch = uitest::element(w, "C" + std::to_string(i), &g->object(), {40, 20});
            // The preferred size equals the child's own size, so a difference between the cases
            // comes from the group's settings and not from the children.
            auto* le = ch->object().addComponent<LayoutElement>();
            le->preferredWidth = 40;
            le->preferredHeight = 20;
        }
        // An inactive child and one that ignores layout take no room.
        uitest::element(w, "Off", &g->object(), {40, 20})->object().setActive(false);
        // If even one of these two extra children were counted, the right-aligned row would be 175
        // wide and start at 19 instead of 64.
        uitest::element(w, "Free", &g->object(), {40, 20})->object().addComponent<LayoutElement>()->ignoreLayout = true;
        stepUi(w);
        for (int i = 0; i < 3; ++i) {
            ScreenRect r = rectOf(w, "Canvas/G/C" + std::to_string(i));
            EXPECT_NEAR(r.min.x, c.expected[size_t(i)].min.x, 1e-3) << c.name << " child " << i;
            EXPECT_NEAR(r.min.y, c.expected[size_t(i)].min.y, 1e-3) << c.name << " child " << i;
            EXPECT_NEAR(r.max.x, c.expected[size_t(i)].max.x, 1e-3) << c.name << " child " << i;
            EXPECT_NEAR(r.max.y, c.expected[size_t(i)].max.y, 1e-3) << c.name << " child " << i;
        }
    }
}

TEST(LayoutGroups, GridFillsRowsOrColumnsFirst) {
    struct Case {
        const char* name;
        GridAxis axis;
        GridConstraint constraint;
        int count;
        // Indexed by child number, so the list shows the order in which cells fill: rows first
        // puts child 1 at column 1, columns first puts it at row 1.
        std::vector<std::pair<int, int>> cells;  // column, row of each child (row 0 at the top)
    };
    const Case cases[] = {
        {"rows first, 3 columns", GridAxis::Horizontal, GridConstraint::FixedColumnCount, 3,
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
        {"columns first, 2 rows", GridAxis::Vertical, GridConstraint::FixedRowCount, 2,
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},
        {"flexible, rows first: 3 fit across", GridAxis::Horizontal, GridConstraint::Flexible, 0,
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        World w;
        w.input().setScreenSize(800, 600);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        // Anchored top-left and offset by half its size, so the grid's corner is the screen's
        // top-left corner, at y = 600. Three columns need 3 x 100 + 2 x 10 = 320 of the 330; a
        // fourth would need 430.
        RectTransform* g = uitest::element(w, "G", cv, {330, 300}, {165, -150}, {0, 1});
        auto* grid = g->object().addComponent<GridLayoutGroup>();
        grid->cellSize = {100, 50};
        grid->spacing = {10, 10};
        grid->startAxis = c.axis;
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        // Made 1 x 1 on purpose: the width of 100 checked below can only come from the grid's cell
        // size.
        for (int i = 0; i < 5; ++i) uitest::element(w, "C" + std::to_string(i), &g->object(), {1, 1});
        stepUi(w);
        for (int i = 0; i < 5; ++i) {
            ScreenRect r = rectOf(w, "Canvas/G/C" + std::to_string(i));
            auto [col, row] = c.cells[size_t(i)];
            // One column is 100 + 10 apart and one row 50 + 10. Child 3 of a rows-first grid, in
            // cell (0, 1), therefore has its left edge at 0 and its top at 540.
            EXPECT_NEAR(r.min.x, float(col * 110), 1e-3) << c.name << " child " << i;
            EXPECT_NEAR(r.max.y, 600.0f - float(row * 60), 1e-3) << c.name << " child " << i;
            EXPECT_NEAR(r.size().x, 100, 1e-3) << c.name;
        }
    }
}

TEST(ContentSizeFitter, PreferredSizeOfATextAndOfAPaddedBox) {
    World w;
    w.input().setScreenSize(800, 600);
    SceneObject* cv = uitest::canvas(w, "Canvas");
    RectTransform* box = uitest::element(w, "Box", cv, {10, 10});
    auto* vg = box->object().addComponent<VerticalLayoutGroup>();
    vg->padding = {10, 10, 5, 5};
    auto* boxFit = box->object().addComponent<ContentSizeFitter>();
    // The fitters are nested: the box takes its size from the group, which takes it from the text.
    // All of that has to settle within the one step below.
    boxFit->horizontalFit = boxFit->verticalFit = FitMode::PreferredSize;
    RectTransform* label = uitest::element(w, "Text", &box->object(), {10, 10});
    auto* t = label->object().addComponent<Text>();
    t->fontSize = 30;
    t->text = "Hello";
    auto* fit = label->object().addComponent<ContentSizeFitter>();
    fit->horizontalFit = fit->verticalFit = FitMode::PreferredSize;
    stepUi(w);
    float tw = t->preferredWidth(), th = t->preferredHeight();
    // Loose bounds, since the exact width depends on the font. The later checks compare with the
    // measured values instead.
    EXPECT_GT(tw, 50);
    EXPECT_LT(tw, 110);
    EXPECT_GT(th, 30);
    EXPECT_NEAR(label->rect().width, tw, 1e-3);
    EXPECT_NEAR(box->rect().width, tw + 20, 1e-3) << "padding left and right";
    EXPECT_NEAR(box->rect().height, th + 10, 1e-3) << "padding top and bottom";
    // Unconstrained horizontally with a fixed width: the text wraps and the box grows taller.
    t->text = "Hello Hello Hello Hello Hello Hello Hello Hello";
    boxFit->horizontalFit = FitMode::Unconstrained;
    fit->horizontalFit = FitMode::Unconstrained;
    // With both horizontal fits off, nothing resizes the box in width and this 200 holds. The
    // vertical fits stay on, so the height still follows the wrapped lines.
    box->setSizeWithCurrentAnchors(RectAxis::Horizontal, 200);
    stepUi(w);
    EXPECT_NEAR(box->rect().width, 200, 1e-3);
    // Guards the check after it: without wrapping, the height comparison would say nothing about
    // growth.
    EXPECT_GT(t->lineCount(), 2);
    EXPECT_NEAR(box->rect().height, t->preferredHeight() + 10, 1e-3);
}

}  // namespace
