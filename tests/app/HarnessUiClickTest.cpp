// The harness's click on a UI element's name taps the centre of its rectangle, with
// the mouse or a finger, and the element's relay hears one press and one click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Harness.h"
#include "app/Trace.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "input/PointerHandler.h"
#include "input/TouchHandler.h"

namespace {

// Runs one scripted click on a single button in a small world and records where the pointer went
// down and which relay events followed. Each frame goes in a fixed order: the input frame begins,
// the harness puts its pointer in, then the world steps and the relay reports. The test body is
// shared, and a ClickCase picks the pointer and whether a TouchHandler is present too.
struct ClickCase {
    const char* name;
    fw::ScriptPointer with;
    bool recognizer;  // touches then drive the mouse as well
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class HarnessUiClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(HarnessUiClick, TapsTheRectCentreOnce) {
    eng::World w;
    w.input().setScreenSize(1280, 720);
    if (GetParam().recognizer) w.createObject("Touch")->addComponent<TouchHandler>();
    // Bottom-right quarter of a canvas: its centre is (960, 180).
    eng::SceneObject* canvas = w.createObject("Canvas");
    canvas->addComponent<eng::RectTransform>();
    canvas->addComponent<eng::Canvas>();
    canvas->addComponent<eng::GraphicRaycaster>();
    eng::SceneObject* o = w.createObject("Btn", canvas);
    auto* r = o->addComponent<eng::RectTransform>();
    // On the 1280 x 720 screen these anchors span x 640 to 1280 and y 0 to 360, and the zero
    // sizeDelta adds nothing.
    r->anchorMin = {0.5f, 0};
    r->anchorMax = {1, 0.5f};
    r->sizeDelta = {0, 0};
    o->addComponent<eng::Image>();
    o->addComponent<PointerHandler>()->_objectId = 4;

    std::vector<std::string> heard;
    int down = PointerHandler::OnDown.subscribe([&](PointerHandler* h) { heard.push_back("Down " + std::to_string(h->ObjectId())); });
    int click = PointerHandler::OnClick.subscribe([&](PointerHandler* h) { heard.push_back("Click " + std::to_string(h->ObjectId())); });

    fw::ScriptAction a;
    a.line = 1;
    a.kind = "click";
    a.object = "Canvas/Btn";
    a.with = GetParam().with;
    fw::Harness harness({a}, "ui.jsonl");
    fw::Trace trace;
    int code = 0;
    eng::Vec2 pressedAt{-1, -1};
    for (int f = 0; f < 3; ++f) {
        w.input().beginFrame();
        ASSERT_TRUE(harness.beforeFrame(w, f, trace, code));
        // Read between the harness and the step, so this is the position the harness itself set on
        // the press frame.
        if (f == 0)
            pressedAt = GetParam().with == fw::ScriptPointer::Mouse ? w.input().mousePosition() : w.input().getTouch(0).position;
        w.step(1.0 / 60);
    }
    // The events are static and both lambdas refer to the local list, so a handler left subscribed
    // would write to a dead vector in a later case.
    PointerHandler::OnDown.unsubscribe(down);
    PointerHandler::OnClick.unsubscribe(click);
    EXPECT_EQ(pressedAt, eng::Vec2(960, 180));
    // The whole list is compared, so a finger that also counted as a mouse press would show up as
    // extra entries.
    EXPECT_EQ(heard, (std::vector<std::string>{"Down 4", "Click 4"}));
}

INSTANTIATE_TEST_SUITE_P(Harness, HarnessUiClick,
                         ::testing::Values(ClickCase{"Mouse", fw::ScriptPointer::Mouse, false},
                                           ClickCase{"Finger", fw::ScriptPointer::Touch, false},
                                           ClickCase{"FingerAlsoTheMouse", fw::ScriptPointer::Touch, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
