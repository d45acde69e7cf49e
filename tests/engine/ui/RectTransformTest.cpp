// UI elements on the screen: rectangles from anchors and offsets, the topmost
// element under the pointer, and the event system testing them before the scene.
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"

namespace {

using namespace eng;

RectTransform* element(World& w, const std::string& name, Vec2 lo, Vec2 hi, SceneObject* parent = nullptr) {
    auto* r = w.createObject(name, parent)->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->offsetMin = lo;
    r->offsetMax = hi;
    return r;
}

TEST(RectTransform, RectangleFromAnchorsAndOffsets) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"box at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -20}, {100, 20}, {{540, 340}, {740, 380}}},
        {"fills the screen", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {{0, 0}, {1280, 720}}},
        {"bar along the top, inset", {0, 1}, {1, 1}, {10, -60}, {-10, -10}, {{10, 660}, {1270, 710}}},
        {"box in the bottom-right corner", {1, 0}, {1, 0}, {-50, 0}, {0, 50}, {{1230, 0}, {1280, 50}}},
    };
    for (const Case& c : cases) {
        World w;
        w.input().setScreenSize(1280, 720);
        auto* r = w.createObject("E")->addComponent<RectTransform>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->offsetMin = c.offsetMin;
        r->offsetMax = c.offsetMax;
        ScreenRect s = r->screenRect();
        EXPECT_EQ(s.min, c.expected.min) << c.name;
        EXPECT_EQ(s.max, c.expected.max) << c.name;
        EXPECT_TRUE(r->containsScreenPoint(c.expected.center())) << c.name;
        EXPECT_TRUE(r->containsScreenPoint(c.expected.min)) << c.name << ": edges are inside";
        EXPECT_FALSE(r->containsScreenPoint(c.expected.max + Vec2{1, 0})) << c.name;
    }
}

// A child anchors to its nearest UI ancestor, through objects that are not UI.
TEST(RectTransform, ChildAnchorsToTheNearestElementAbove) {
    World w;
    w.input().setScreenSize(1000, 500);
    RectTransform* panel = element(w, "Panel", {100, 100}, {500, 300});
    SceneObject* group = w.createObject("Group", &panel->object());
    auto* button = w.createObject("Button", group)->addComponent<RectTransform>();
    button->anchorMin = {0.5f, 0};
    button->anchorMax = {1, 0.5f};
    button->offsetMin = {5, 5};
    button->offsetMax = {-5, -5};
    ScreenRect s = button->screenRect();
    EXPECT_EQ(s.min, Vec2(305, 105));
    EXPECT_EQ(s.max, Vec2(495, 195));
}

struct HitCase {
    const char* name;
    Vec2 point;
    const char* expected;  // nullptr: no element
};

// Layout: Back fills the screen but lets the pointer through; Panel (root, first)
// holds Button; Popup (root, later) overlaps Button's right half; Hidden is off.
class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, TopmostElementUnderThePointer) {
    World w;
    w.input().setScreenSize(1280, 720);
    element(w, "Back", {0, 0}, {1280, 720})->pointerTarget = false;
    RectTransform* panel = element(w, "Panel", {100, 100}, {600, 400});
    element(w, "Button", {100, 100}, {300, 200}, &panel->object());  // (200, 200) to (400, 300) on screen
    element(w, "Popup", {300, 150}, {700, 350});
    element(w, "Hidden", {0, 0}, {1280, 720})->object().setActive(false);
    RectTransform* hit = RectTransform::hitTest(w, GetParam().point);
    std::string name = hit ? hit->object().name : "nothing";
    EXPECT_EQ(name, GetParam().expected ? GetParam().expected : "nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Elements, HitTest,
    ::testing::Values(HitCase{"ChildOverItsParent", {250, 250}, "Button"},
                      HitCase{"ParentAroundItsChild", {150, 150}, "Panel"},
                      HitCase{"LaterRootOverAnEarlierRootsChild", {350, 250}, "Popup"},
                      HitCase{"LaterRootAlone", {650, 200}, "Popup"},
                      HitCase{"PassThroughAndInactiveAreNoTargets", {1000, 600}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RectTransform, SiblingOrderDecidesNotCreationOrder) {
    World w;
    w.input().setScreenSize(1280, 720);
    RectTransform* a = element(w, "A", {0, 0}, {100, 100});
    element(w, "B", {0, 0}, {100, 100});
    EXPECT_EQ(RectTransform::hitTest(w, {50, 50})->object().name, "B");
    a->transform().setSiblingIndex(1);
    EXPECT_EQ(RectTransform::hitTest(w, {50, 50})->object().name, "A");
}

/// Counts the presses it gets.
class Pressed : public Behaviour, public PointerDownHandler {
    ENG_COMPONENT(Pressed, "test.ui.pressed")
public:
    int presses = 0;
    template <class V>
    void fields(V&) {}
    void onPointerDown(const PointerEvent&) override { ++presses; }
};

// A UI element in front of a 3D object takes the press; beside it the ray cast runs.
TEST(RectTransform, ElementsAreTestedBeforeTheScene) {
    World w;
    w.input().setScreenSize(1280, 720);
    SceneObject* cam = w.createObject("Cam");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
    cam->addComponent<PhysicsRaycaster>();
    SceneObject* box = w.createObject("Box");
    box->transform().setPosition({0, 0, 10});
    box->addComponent<BoxCollider>()->size = {20, 20, 1};
    auto* box3d = box->addComponent<Pressed>();
    RectTransform* ui = element(w, "Button", {600, 320}, {680, 400});
    auto* button = ui->object().addComponent<Pressed>();

    auto press = [&](Vec2 p) {
        w.input().beginFrame();
        w.input().setMousePosition(p);
        w.input().mouseButton(0, true);
        w.step(1.0 / 60);
        w.input().beginFrame();
        w.input().mouseButton(0, false);
        w.step(1.0 / 60);
    };
    EXPECT_EQ(w.events().pick(w, {640, 360}), &ui->object());
    press({640, 360});
    EXPECT_EQ(button->presses, 1);
    EXPECT_EQ(box3d->presses, 0);
    press({560, 360});
    EXPECT_EQ(button->presses, 1);
    EXPECT_EQ(box3d->presses, 1);
}

}  // namespace
