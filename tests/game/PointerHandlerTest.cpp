// The UI pointer relay through the real event system: which of its five static
// events a pointer raises on a UI element, greyed-out controls, a finger tap that
// the engine also reports as the mouse, and the identifiers a relay carries.
#include "input/PointerHandler.h"

#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "input/TouchHandler.h"

namespace {

using Lines = std::vector<std::string>;

/// Listens to all five events for the length of a test, writing "Event id".
class Listener {
public:
    Listener() {
        sub(PointerHandler::OnEnter, "Enter");
        sub(PointerHandler::OnDown, "Down");
        sub(PointerHandler::OnUp, "Up");
        sub(PointerHandler::OnClick, "Click");
        sub(PointerHandler::OnExit, "Exit");
    }
    ~Listener() {
        for (auto& [s, token] : tokens_) s->unsubscribe(token);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Lines heard;

private:
    void sub(eng::Signal<PointerHandler*>& s, const std::string& what) {
        tokens_.push_back({&s, s.subscribe([this, what](PointerHandler* h) {
                               heard.push_back(what + " " + std::to_string(h->ObjectId()));
                           })});
    }
    std::vector<std::pair<eng::Signal<PointerHandler*>*, int>> tokens_;
};

enum class Control { None, Interactable, Disabled };

class PointerHandlerTest : public gt::GameTest {
protected:
    /// A 200 x 100 image at the centre of a 1280 x 720 screen, relaying as id 7.
    PointerHandler* button(Control control) {
        w.input().setScreenSize(1280, 720);
        eng::SceneObject* canvas = w.createObject("Canvas");
        canvas->addComponent<eng::RectTransform>();
        canvas->addComponent<eng::Canvas>();
        canvas->addComponent<eng::GraphicRaycaster>();
        eng::SceneObject* o = w.createObject("Button", canvas);
        o->addComponent<eng::RectTransform>()->sizeDelta = {200, 100};
        o->addComponent<eng::Image>();
        if (control != Control::None) o->addComponent<eng::Selectable>()->interactable = control == Control::Interactable;
        auto* h = o->addComponent<PointerHandler>();
        h->_objectId = 7;
        return h;
    }
    void mouseAt(eng::Vec2 p, int left = -1) {
        frame(gt::kFrame, [&](eng::InputState& in) {
            in.setMousePosition(p);
            if (left >= 0) in.mouseButton(0, left == 1);
        });
    }
    const eng::Vec2 inside{640, 360}, outside{20, 20};
};

struct RelayCase {
    const char* name;
    Control control;
    Lines heard;
};
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

class Relays : public PointerHandlerTest, public ::testing::WithParamInterface<RelayCase> {};

// Hover on, press, release, hover off.
TEST_P(Relays, TheElementsPointerEvents) {
    button(GetParam().control);
    Listener l;
    mouseAt(outside);
    mouseAt(inside);
    mouseAt(inside, 1);
    mouseAt(inside, 0);
    mouseAt(outside);
    EXPECT_EQ(l.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, Relays,
    ::testing::Values(RelayCase{"WithoutAControlEveryEvent", Control::None, {"Enter 7", "Down 7", "Up 7", "Click 7", "Exit 7"}},
                      RelayCase{"OnAnInteractableControlEveryEvent", Control::Interactable,
                                {"Enter 7", "Down 7", "Up 7", "Click 7", "Exit 7"}},
                      RelayCase{"OnADisabledControlNothing", Control::Disabled, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pressed on the element and released beside it: the up still goes to the pressed
// element (a long press needs it), but there is no click.
TEST_F(PointerHandlerTest, ReleaseElsewhereIsNoClick) {
    button(Control::None);
    Listener l;
    mouseAt(inside, 1);
    mouseAt(outside, 0);
    EXPECT_EQ(l.heard, (Lines{"Enter 7", "Down 7", "Up 7", "Exit 7"}));
}

struct TapCase {
    const char* name;
    bool recognizer;
    Lines heard;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class FingerTaps : public PointerHandlerTest, public ::testing::WithParamInterface<TapCase> {};

// With a recognizer in the scene the engine reports the finger as the mouse too; the
// tap still presses once. A finger enters just before its press and exits after.
TEST_P(FingerTaps, PressOnce) {
    button(Control::None);
    if (GetParam().recognizer) w.createObject("Touch")->addComponent<TouchHandler>();
    Listener l;
    frame(gt::kFrame, [&](eng::InputState& in) { in.addTouch({3, inside, {0, 0}, eng::TouchPhase::Began}); });
    frame(gt::kFrame, [&](eng::InputState& in) { in.addTouch({3, inside, {0, 0}, eng::TouchPhase::Ended}); });
    frame();
    EXPECT_EQ(l.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Relay, FingerTaps,
                         ::testing::Values(TapCase{"FingerOnly", false, {"Enter 7", "Down 7", "Up 7", "Click 7", "Exit 7"}},
                                           TapCase{"FingerAlsoDrivesTheMouse", true,
                                                   {"Enter 7", "Down 7", "Up 7", "Click 7", "Exit 7"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerHandlerTest, UnsetRelayCarriesTheDefaultsAndFindsItsControlWhenNeeded) {
    eng::SceneObject* o = w.createObject("Plain");
    auto* h = o->addComponent<PointerHandler>();
    EXPECT_EQ(h->ObjectId(), -1);
    EXPECT_EQ(h->GetObjectTypeId(), 1);
    EXPECT_EQ(h->GetSelectableType(), SelectableType::Button);
    EXPECT_EQ(h->GetSelectable(), nullptr);
    auto* s = o->addComponent<eng::Selectable>();
    EXPECT_EQ(h->GetSelectable(), s) << "none was held, so it looks again";
}

}  // namespace
