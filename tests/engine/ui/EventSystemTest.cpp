// Pointer dispatch through canvases: which element is top-most, what lets rays
// through, UI before the 3D scene, and the tap rule (same element, little movement).
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace {

using namespace eng;

/// Notes every pointer event it gets as "Event Name".
class Recorder : public Behaviour,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public PointerEnterHandler,
                 public PointerExitHandler,
                 public DragHandler {
    ENG_COMPONENT(Recorder, "Recorder")
public:
    // Not owned and null by default, in which case events are dropped. Several recorders can share
    // one list, which then shows the order of events across objects.
    std::vector<std::string>* log = nullptr;
    template <class V>
    void fields(V&) {}
    void note(const char* what) {
        // The object's name is read when the event arrives, giving entries such as "Down Box". The
        // tests compare these strings exactly.
        if (log) log->push_back(std::string(what) + " " + object().name);
    }
    void onPointerDown(const PointerEvent&) override { note("Down"); }
    void onPointerUp(const PointerEvent&) override { note("Up"); }
    void onPointerClick(const PointerEvent&) override { note("Click"); }
    void onPointerEnter(const PointerEvent&) override { note("Enter"); }
    void onPointerExit(const PointerEvent&) override { note("Exit"); }
    void onDrag(const DragEvent&) override { note("Drag"); }
};

/// Lets rays through on the left half of its element only.
class LeftHalfPasses : public Behaviour, public RaycastFilter {
    ENG_COMPONENT(LeftHalfPasses, "LeftHalfPasses")
public:
    template <class V>
    void fields(V&) {}
    bool isRaycastLocationValid(Vec2 p, const Camera*) override {
        // True means the element takes the ray, false lets it go on to whatever lies behind. The
        // centre line itself counts as the right half. The object needs a RectTransform, because
        // the pointer is used unchecked.
        return p.x >= getComponent<RectTransform>()->screenRect().center().x;
    }
};

std::string topName(World& w, Vec2 p) {
    // A miss comes back as null and is turned into "none", so that the tests can compare plain
    // strings.
    SceneObject* o = w.events().pick(w, p);
    return o ? o->name : "none";
}

// On the 800 x 600 screen Front covers 300..500 by 200..400, Popup 650..750 by 250..350 and Badge
// 90..110 by 290..310, while Back fills everything. Each probe point lies in just one of the three
// small images or, for (50, 50), in none of them.
TEST(GraphicRaycast, TopMostBySortingOrderThenSiblingOrder) {
    World w;
    w.input().setScreenSize(800, 600);
    SceneObject* low = uitest::canvas(w, "Low", 0);
    SceneObject* high = uitest::canvas(w, "High", 5);
    uitest::image(w, "Back", low, {800, 600});
    uitest::image(w, "Front", low, {200, 200});
    uitest::image(w, "Popup", high, {100, 100}, {300, 0});
    SceneObject* nested = w.createObject("Nested", low);
    nested->addComponent<RectTransform>()->sizeDelta = {800, 600};
    auto* nc = nested->addComponent<Canvas>();
    // Lets the nested canvas use its own order of 10 instead of sorting within Low at 0, which
    // puts Badge above even High at 5.
    nc->overrideSorting = true;
    nc->sortingOrder = 10;
    // The nested canvas gets a raycaster of its own; a canvas without one is not picked, as a
    // later test shows.
    nested->addComponent<GraphicRaycaster>();
    uitest::image(w, "Badge", nested, {20, 20}, {-300, 0});
    struct Case {
        Vec2 p;
        const char* top;
    } cases[] = {
        {{400, 300}, "Front"},  // later sibling over the back
        {{700, 300}, "Popup"},  // higher canvas, though created later than nothing
        {{100, 300}, "Badge"},  // nested canvas with its own order above both
        {{50, 50}, "Back"},
    };
    for (const Case& c : cases) EXPECT_EQ(topName(w, c.p), c.top) << c.p.x << "," << c.p.y;
    // Sibling order decides, not creation order.
    low->transform().find("Back")->setSiblingIndex(1);
    // The children were Back, Front, Nested and are now Front, Back, Nested, so Back is drawn over
    // Front although it was created first.
    EXPECT_EQ(topName(w, {400, 300}), "Back");
}

TEST(GraphicRaycast, WhatLetsRaysThrough) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the object passed in.
        void (*setup)(SceneObject& front);
        Vec2 p;
        const char* top;
    };
    // Front spans 300..500 with Back behind all of it, so a ray that Front lets through ends on
    // Back and not on "none". For the filter, 350 lies left of the centre at 400 and 450 right of
    // it.
    const Case cases[] = {
        {"nothing: the front takes it", [](SceneObject&) {}, {400, 300}, "Front"},
        {"not a raycast target", [](SceneObject& f) { f.getComponent<Image>()->raycastTarget = false; }, {400, 300}, "Back"},
        {"group that does not block", [](SceneObject& f) { f.addComponent<CanvasGroup>()->blocksRaycasts = false; }, {400, 300}, "Back"},
        {"group at alpha 0 still blocks", [](SceneObject& f) { f.addComponent<CanvasGroup>()->alpha = 0; }, {400, 300}, "Front"},
        {"inactive", [](SceneObject& f) { f.setActive(false); }, {400, 300}, "Back"},
        {"filter passes on the left", [](SceneObject& f) { f.addComponent<LeftHalfPasses>(); }, {350, 300}, "Back"},
        {"filter holds on the right", [](SceneObject& f) { f.addComponent<LeftHalfPasses>(); }, {450, 300}, "Front"},
        {"graphic disabled", [](SceneObject& f) { f.getComponent<Image>()->setEnabled(false); }, {400, 300}, "Back"},
    };
    for (const Case& c : cases) {
        // Each case gets a new world, because the setup changes Front for good.
        World w;
        w.input().setScreenSize(800, 600);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        uitest::image(w, "Back", cv, {800, 600});
        SceneObject& front = uitest::image(w, "Front", cv, {200, 200})->object();
        c.setup(front);
        EXPECT_EQ(topName(w, c.p), c.top) << c.name;
    }
}

TEST(GraphicRaycast, ACanvasWithoutRaycasterIsSeenNotTouched) {
    World w;
    w.input().setScreenSize(800, 600);
    // Built by hand rather than with the helper, so that the canvas has no raycaster. The image
    // covers the probed point, and there is no camera that could find a scene object instead.
    SceneObject* cv = w.createObject("Canvas");
    cv->addComponent<RectTransform>();
    cv->addComponent<Canvas>();
    uitest::image(w, "Image", cv, {800, 600});
    EXPECT_EQ(topName(w, {400, 300}), "none");
}

/// A world with a UI button over the left half and a 3D box in the middle of the view.
struct Stage {
    World w;
    std::vector<std::string> log;
    SceneObject* box = nullptr;
    SceneObject* button = nullptr;
    Stage() {
        w.input().setScreenSize(800, 600);
        SceneObject* cam = w.createObject("Camera");
        cam->tag = "MainCamera";
        cam->addComponent<Camera>();
        cam->addComponent<PhysicsRaycaster>();
        // Set back along z so that the box at the origin lies in front of the camera.
        cam->transform().setPosition({0, 0, -10});
        box = w.createObject("Box");
        box->addComponent<BoxCollider>()->size = {20, 20, 1};
        // The box and the button write to the same list, so one comparison covers the order of
        // events between scene and UI.
        box->addComponent<Recorder>()->log = &log;
        SceneObject* cv = uitest::canvas(w, "Canvas");
        // Anchored at a quarter of the width and 400 wide, so it spans x from 0 to 400. A pointer
        // at 200 is on the button, one at 450 or 600 is over the box.
        button = &uitest::image(w, "Button", cv, {400, 600}, {0, 0}, {0.25f, 0.5f})->object();
        button->addComponent<Recorder>()->log = &log;
    }
    // Plays one frame: 1 presses the left button, 0 releases it, and a negative value leaves it as
    // it was. Position and button are set between beginFrame and step, so that the step handles
    // both together.
    void frame(Vec2 p, int left) {
        w.input().beginFrame();
        w.input().setMousePosition(p);
        if (left >= 0) w.input().mouseButton(0, left == 1);
        w.step(1.0 / 60);
    }
};

TEST(EventSystem, UiTakesThePointerBeforeTheScene) {
    Stage s;
    s.frame({200, 300}, 1);
    s.frame({200, 300}, 0);
    s.frame({600, 300}, 1);
    s.frame({600, 300}, 0);
    // Pins the order as well as the targets. Click follows Up, and when the pointer jumps to the
    // box and presses in one frame, the button's Exit comes first, then Enter and Down on the box.
    // No Drag appears, since the pointer stays still while held.
    EXPECT_EQ(s.log, (std::vector<std::string>{"Enter Button", "Down Button", "Up Button", "Click Button", "Exit Button",
                                               "Enter Box", "Down Box", "Up Box", "Click Box"}));
    // The pointer now rests on the box, which is a scene object and not UI.
    EXPECT_TRUE(s.w.events().pointerOverUi(-1) == false);
}

TEST(EventSystem, ATapIsPressAndReleaseOnTheSameObjectWithoutMoving) {
    struct Case {
        const char* name;
        Vec2 from, to;
        bool click;
    };
    // 800 x 600: the threshold is 10 px x 600 / 640 = 9.4 px.
    const Case cases[] = {
        {"still", {600, 300}, {600, 300}, true},
        {"moved 9 px", {600, 300}, {609, 300}, true},
        {"moved 10 px: a drag", {600, 300}, {610, 300}, false},
        {"dragged there and back", {600, 300}, {600, 300}, false},
        {"released on the button", {450, 300}, {350, 300}, false},
    };
    for (const Case& c : cases) {
        Stage s;
        s.frame(c.from, 1);
        // The detour is chosen by the case's name, so the two strings must stay equal. Going 40 px
        // away ends the tap for good: coming back to the start before release does not restore the
        // click.
        if (std::string(c.name) == "dragged there and back") s.frame({640, 300}, 1);
        // The release frame also carries the final position, so the distance has to be measured
        // there too; no separate move frame comes before it.
        s.frame(c.to, 0);
        bool clicked = std::find(s.log.begin(), s.log.end(), "Click Box") != s.log.end();
        EXPECT_EQ(clicked, c.click) << c.name;
        EXPECT_NE(std::find(s.log.begin(), s.log.end(), "Up Box"), s.log.end()) << c.name << ": the up goes to the pressed object";
    }
}

TEST(EventSystem, ButtonsRunTheirHandlersOnATapUnlessGreyedOut) {
    for (bool interactable : {true, false}) {
        for (bool groupAllows : {true, false}) {
            Stage s;
            auto* b = s.button->addComponent<Button>();
            b->interactable = interactable;
            // The group sits on the canvas, the button's parent, so this checks that a group
            // higher up disables the button as well as its own flag does.
            s.button->transform().parent()->object().addComponent<CanvasGroup>()->interactable = groupAllows;
            int taps = 0;
            b->onClick.subscribe([&] { ++taps; });
            s.frame({200, 300}, 1);
            // Of the four combinations only the one with both flags true reacts. The others stay
            // Disabled through press and release and run no handler.
            EXPECT_EQ(b->currentState(), interactable && groupAllows ? SelectionState::Pressed : SelectionState::Disabled);
            // Read right after a single frame, so the tint has to hold the new state's colour by
            // then.
            EXPECT_EQ(b->tintTarget()->tint(), interactable && groupAllows ? b->pressedColor : b->disabledColor);
            s.frame({200, 300}, 0);
            EXPECT_EQ(taps, interactable && groupAllows ? 1 : 0);
            // The pointer has not left the button, so release leads to Highlighted and not back to
            // the normal state.
            EXPECT_EQ(b->currentState(), interactable && groupAllows ? SelectionState::Highlighted : SelectionState::Disabled);
        }
    }
}

}  // namespace
