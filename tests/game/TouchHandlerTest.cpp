// The gesture recognizer, frame by frame through the world's pipeline: which hooks a
// sequence of touch records or mouse input reports, with what movement, and the
// recognizer's lifecycle (instance, screen size, touches reported as the mouse).
#include "input/TouchHandler.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "engine/runtime/Log.h"

namespace {

using eng::Touch;
using eng::TouchPhase;
using eng::Vec2;

// Rounding to two decimals lets the tables compare movements as text without tripping over float
// noise.
std::string xy(Vec2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", double(v.x), double(v.y));
    return buf;
}

/// Writes every hook it receives as a line of text.
class Probe : public TouchHandler {
public:
    // Hooks are appended in the order they arrive, and the overrides do not call the base class.
    // Comparing the whole list therefore also catches a hook that is reported twice, too early or
    // without need.
    std::vector<std::string> calls;
    void OnMouseMove(Vec2 d) override { calls.push_back("MouseMove " + xy(d)); }
    void OnMouseRotate(Vec2 d) override { calls.push_back("MouseRotate " + xy(d)); }
    void OnMouseClick() override { calls.push_back("MouseClick"); }
    void OnMouseDoubleClick() override { calls.push_back("MouseDoubleClick"); }
    void OnMouseScroll() override { calls.push_back("MouseScroll"); }
    void OnMouseUp() override { calls.push_back("MouseUp"); }
    void OnMove(Touch t) override { calls.push_back("Move " + xy(t.deltaPosition) + " at " + xy(t.position)); }
    void OnDoubleMove(std::array<Touch, 2> ts, Vec2 d) override {
        // The movement passed in is the mean of both fingers: deltas (10, 0) and (11, 1) are
        // reported as (10.50, 0.50). The ids show that both touches arrive, and in which order.
        calls.push_back("DoubleMove " + xy(d) + " of " + std::to_string(ts[0].fingerId) + "," + std::to_string(ts[1].fingerId));
    }
    void OnSwap(std::array<Touch, 2>, float d) override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Swap %.2f", double(d));
        calls.push_back(buf);
    }
    void OnClick(Touch t) override { calls.push_back("Click " + std::to_string(t.fingerId)); }
    void OnDoubleClick(Touch t) override { calls.push_back("DoubleClick " + std::to_string(t.fingerId)); }
    void OnCanceled(Touch t) override { calls.push_back("Canceled " + std::to_string(t.fingerId)); }
};

// Position and delta are given separately and nothing here derives one from the other. When a
// table row is changed, both have to be kept in step by hand.
Touch T(int id, TouchPhase ph, float x, float y, float dx = 0, float dy = 0) { return {id, {x, y}, {dx, dy}, ph}; }
constexpr auto B = TouchPhase::Began;
constexpr auto M = TouchPhase::Moved;
constexpr auto S = TouchPhase::Stationary;
constexpr auto E = TouchPhase::Ended;
constexpr auto C = TouchPhase::Canceled;

class TouchHandlerTest : public gt::GameTest {
protected:
    // The screen size has to be set before the component is added, because the recognizer records
    // it once on creation and ignores later changes. The world's object owns the returned
    // component, so the pointer is only good while that object lives.
    Probe* make(bool touchControl, bool scaled, int width = 1280, int height = 720) {
        w.input().setScreenSize(width, height);
        auto* p = w.createObject("Touch")->addComponent<Probe>();
        p->touchControl = touchControl;
        p->_deltaPositionRelativeToResolution = scaled;
        return p;
    }
};

// ---------------------------------------------------------------- touch path

struct TouchFrame {
    std::vector<Touch> touches;
    double dt = gt::kFrame;  // time since the previous frame
};

struct TouchCase {
    const char* name;
    // The time between presses adds up over frames. A release after 0.04 s and a new press 0.04 s
    // later make 0.08 s, still a double tap, while 0.05 and 0.10 make 0.15 s, which is too late.
    // The new touch's own slide counts as well: (3, 4) is 5 long and passes, (6, 0) is 6 long and
    // does not.
    std::vector<TouchFrame> frames;
    // The complete list in order; an empty one means that no hook may be called at all.
    std::vector<std::string> calls;
    // Counts the static event, which is raised in addition to the virtual hook, so a double tap
    // has to show up in both places.
    int doubleClickEvents = 0;
    // With scaled set, deltas are multiplied by 667 / width and 1125 / height. On 1080 x 1920,
    // (108, 192) becomes (66.70, 112.50); on 1334 x 2250 both factors are one half, so (10.5, 0.5)
    // becomes (5.25, 0.25). The position of a touch is passed on unscaled.
    Vec2 screen{1280, 720};
    bool scaled = false;
};
// gtest finds this by argument-dependent lookup and prints the name for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class TouchGestures : public TouchHandlerTest, public ::testing::WithParamInterface<TouchCase> {};

// Feeds each table row as one frame of the world. The touches are added in the callback, so the
// recognizer sees them through the normal pipeline and not through direct calls.
TEST_P(TouchGestures, ReportTheseHooks) {
    const TouchCase& c = GetParam();
    Probe* p = make(true, c.scaled, int(c.screen.x), int(c.screen.y));
    int events = 0;
    int token = TouchHandler::OnDoubleClick_event.subscribe([&](Touch) { ++events; });
    for (const TouchFrame& f : c.frames)
        frame(f.dt, [&](eng::InputState& in) {
            for (const Touch& t : f.touches) in.addTouch(t);
        });
    // The event is static and the lambda refers to a local counter, so it must be detached before
    // this function returns.
    TouchHandler::OnDoubleClick_event.unsubscribe(token);
    EXPECT_EQ(p->calls, c.calls);
    EXPECT_EQ(events, c.doubleClickEvents);
}

// The pinch case in numbers: the first frame sets the reference distance 100 and reports nothing,
// the next two both measure 120 and report 20. The frame with a still finger drops the reference,
// the following one sets it to 130, and 140 then reports 10. Near the corner, a touch at (2, 1) is
// about 2.24 from the origin and stays silent, while (4, 1) is about 4.12 away and is reported
// with its frame delta.
INSTANTIATE_TEST_SUITE_P(
    Recognizer, TouchGestures,
    ::testing::Values(
        TouchCase{"FirstTapAfterStartIsATap", {{{T(0, B, 100, 100)}}}, {"Click 0"}},
        TouchCase{"SecondTouchWithinTheTimeAndDistanceIsADoubleTap",
                  {{{T(0, B, 100, 100)}}, {{T(0, E, 100, 100)}, 0.04}, {{T(1, B, 103, 104, 3, 4)}, 0.04}},
                  {"Click 0", "Canceled 0", "DoubleClick 1"},
                  1},
        TouchCase{"SecondTouchTooLateIsATap",
                  {{{T(0, B, 100, 100)}}, {{T(0, E, 100, 100)}, 0.05}, {{T(1, B, 100, 100)}, 0.10}},
                  {"Click 0", "Canceled 0", "Click 1"}},
        TouchCase{"SecondTouchThatSlidInItsFirstFrameIsATap",
                  {{{T(0, B, 100, 100)}}, {{T(0, E, 100, 100)}, 0.04}, {{T(1, B, 106, 100, 6, 0)}, 0.04}},
                  {"Click 0", "Canceled 0", "Click 1"}},
        TouchCase{"DragReportsEveryMovedFrameThenTheEnd",
                  {{{T(0, B, 100, 100)}},
                   {{T(0, M, 110, 100, 10, 0)}},
                   {{T(0, S, 110, 100)}},
                   {{T(0, M, 110, 95, 0, -5)}},
                   {{T(0, E, 110, 95)}}},
                  {"Click 0", "Move (10.00, 0.00) at (110.00, 100.00)", "Move (0.00, -5.00) at (110.00, 95.00)", "Canceled 0"}},
        TouchCase{"CanceledEndsLikeEnded", {{{T(0, B, 50, 50)}}, {{T(0, C, 50, 50)}}}, {"Click 0", "Canceled 0"}},
        // Touches never set the start point, so the threshold counts from the corner.
        TouchCase{"MoveNearTheCornerOriginIsNotReported",
                  {{{T(0, B, 1, 1)}}, {{T(0, M, 2, 1, 1, 0)}}, {{T(0, M, 4, 1, 2, 0)}}},
                  {"Click 0", "Move (2.00, 0.00) at (4.00, 1.00)"}},
        TouchCase{"TwoFingersMovingAlikeAreADoubleMove",
                  {{{T(0, M, 100, 100, 10, 0), T(1, M, 300, 100, 11, 1)}}},
                  {"DoubleMove (10.50, 0.50) of 0,1"}},
        TouchCase{"DoubleMoveIsScaledToTheBaseResolution",
                  {{{T(0, M, 100, 100, 10, 0), T(1, M, 300, 100, 11, 1)}}},
                  {"DoubleMove (5.25, 0.25) of 0,1"},
                  0,
                  {1334, 2250},
                  true},
        TouchCase{"MoveIsScaledToTheBaseResolution",
                  {{{T(0, B, 500, 500)}}, {{T(0, M, 608, 692, 108, 192)}}},
                  {"Click 0", "Move (66.70, 112.50) at (608.00, 692.00)"},
                  0,
                  {1080, 1920},
                  true},
        // The reference is the distance at the pinch's first frame; a held spread keeps
        // reporting, and a frame with a still finger starts over.
        TouchCase{"PinchReportsTheDistanceChangeSinceItBegan",
                  {{{T(0, M, 100, 100, -10, 0), T(1, M, 200, 100, 10, 0)}},
                   {{T(0, M, 90, 100, -10, 0), T(1, M, 210, 100, 10, 0)}},
                   {{T(0, M, 150, 40, 60, -60), T(1, M, 150, 160, -60, 60)}},
                   {{T(0, M, 90, 100, 0, -10), T(1, S, 210, 100)}},
                   {{T(0, M, 85, 100, -5, 0), T(1, M, 215, 100, 5, 0)}},
                   {{T(0, M, 80, 100, -5, 0), T(1, M, 220, 100, 5, 0)}}},
                  {"Swap 20.00", "Swap 20.00", "Swap 10.00"}},
        TouchCase{"PinchTogetherIsNegative",
                  {{{T(0, M, 100, 100, 10, 0), T(1, M, 200, 100, -10, 0)}},
                   {{T(0, M, 110, 100, 10, 0), T(1, M, 190, 100, -10, 0)}}},
                  {"Swap -20.00"}},
        TouchCase{"ThreeFingersReportNothingAndEndThePinch",
                  {{{T(0, M, 100, 100, -10, 0), T(1, M, 200, 100, 10, 0)}},
                   {{T(0, M, 90, 100, -10, 0), T(1, M, 210, 100, 10, 0), T(2, M, 5, 5, 9, 9)}},
                   {{T(0, M, 80, 100, -10, 0), T(1, M, 220, 100, 10, 0)}},
                   {{T(0, M, 75, 100, -5, 0), T(1, M, 225, 100, 5, 0)}}},
                  {"Swap 10.00"}},
        // One finger in between ends the pinch as well, and taps as usual.
        TouchCase{"OneFingerEndsThePinch",
                  {{{T(0, M, 100, 100, -10, 0), T(1, M, 200, 100, 10, 0)}},
                   {{T(0, S, 100, 100)}},
                   {{T(0, M, 90, 100, -10, 0), T(1, M, 210, 100, 10, 0)}}},
                  {}},
        TouchCase{"NoTouchesNoHooks", {{{}}, {{}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- mouse path

enum class Left { None, Down, Held, Up };

// One frame of mouse input. Position and buttons are absolute states, not changes; the recognizer
// has to work out movement and presses from frame to frame.
struct MouseFrame {
    Vec2 pos;
    Left left = Left::None;
    float scroll = 0;
    bool shift = false;
    double dt = gt::kFrame;
};

struct MouseCase {
    const char* name;
    std::vector<MouseFrame> frames;
    std::vector<std::string> calls;
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseGestures : public TouchHandlerTest, public ::testing::WithParamInterface<MouseCase> {};

// Runs with touch control off and scaling off, so the expected movements are plain pixel
// differences between mouse positions.
TEST_P(MouseGestures, ReportTheseHooks) {
    const MouseCase& c = GetParam();
    Probe* p = make(false, false);
    for (const MouseFrame& f : c.frames)
        frame(f.dt, [&](eng::InputState& in) {
            in.setMousePosition(f.pos);
            // Down and Held send the same thing. A press is the change from released to held, so
            // the labels only make the table readable. None sends nothing and leaves the button as
            // the frame before left it.
            if (f.left == Left::Down || f.left == Left::Held) in.mouseButton(0, true);
            if (f.left == Left::Up) in.mouseButton(0, false);
            if (f.scroll != 0) in.addScroll(f.scroll);
            // Sent in every frame, so a row without shift also releases a key that an earlier row
            // held down.
            in.key("LeftShift", f.shift);
        });
    EXPECT_EQ(p->calls, c.calls);
}

// A drag starts by its distance from the press but reports the step of the frame. After a press at
// x = 100, 102 is silent, 103 is 3 away and reports 1, and (110, 104) then reports (7, 4). Shift
// skips the threshold, so even the press frame reports a zero rotation. Scrolling is silent while
// the button is held and comes after MouseUp in the release frame. A double press depends on time
// but not on place: the second one at (300, 300) still counts after 0.08 s.
INSTANTIATE_TEST_SUITE_P(
    Recognizer, MouseGestures,
    ::testing::Values(
        MouseCase{"PressAndReleaseInPlace",
                  {{{100, 100}, Left::Down}, {{100, 100}, Left::Up}},
                  {"MouseClick", "MouseUp"}},
        MouseCase{"DragFromThePressPointReportsTheFrameDelta",
                  {{{100, 100}, Left::Down}, {{102, 100}, Left::Held}, {{103, 100}, Left::Held}, {{110, 104}, Left::Held},
                   {{110, 104}, Left::Up}},
                  {"MouseClick", "MouseMove (1.00, 0.00)", "MouseMove (7.00, 4.00)", "MouseUp"}},
        MouseCase{"HeldBelowTheThresholdReportsNoScroll",
                  {{{100, 100}, Left::Down, 1}, {{102, 100}, Left::Held, 1}, {{102, 100}, Left::Up, 1}},
                  {"MouseClick", "MouseUp", "MouseScroll"}},
        MouseCase{"ScrollWithoutAButton", {{{100, 100}, Left::None, -1}}, {"MouseScroll"}},
        MouseCase{"ShiftDragRotatesFromTheFirstHeldFrameWithoutThreshold",
                  {{{100, 100}, Left::Down, 0, true}, {{101, 100}, Left::Held, 0, true}},
                  {"MouseClick", "MouseRotate (0.00, 0.00)", "MouseRotate (1.00, 0.00)"}},
        MouseCase{"SecondPressSoonAfterIsADoublePress",
                  {{{100, 100}, Left::Down}, {{100, 100}, Left::Up, 0, false, 0.04}, {{300, 300}, Left::Down, 0, false, 0.04}},
                  {"MouseClick", "MouseUp", "MouseDoubleClick"}},
        MouseCase{"SecondPressTooLateIsAPress",
                  {{{100, 100}, Left::Down}, {{100, 100}, Left::Up, 0, false, 0.05}, {{100, 100}, Left::Down, 0, false, 0.10}},
                  {"MouseClick", "MouseUp", "MouseClick"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine reports a touch as the mouse once a recognizer exists, so the mouse
// path serves a touch screen too; the finger's press counts once.
TEST_F(TouchHandlerTest, MousePathServesTouchesThroughTheEngine) {
    // Touch control is off, so nothing here can come from the touch path: the hooks show what the
    // engine's mouse emulation makes of the finger. The move is the difference of two mouse
    // positions, 110 - 100.
    Probe* p = make(false, false);
    auto touch = [&](Touch t) { frame(gt::kFrame, [&](eng::InputState& in) { in.addTouch(t); }); };
    touch(T(0, B, 100, 100));
    touch(T(0, M, 110, 100, 10, 0));
    touch(T(0, S, 110, 100));
    touch(T(0, E, 110, 100));
    frame();
    // Once a drag is under way, every held frame reports it, a still one as zero.
    EXPECT_EQ(p->calls, (std::vector<std::string>{"MouseClick", "MouseMove (10.00, 0.00)", "MouseMove (0.00, 0.00)",
                                                  "MouseUp"}));
}

// A finger that stops being reported without an end must not leave the left button held.
TEST_F(TouchHandlerTest, VanishedTouchReleasesTheMouse) {
    Probe* p = make(false, false);
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, B, 100, 100)); });
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, M, 120, 100, 20, 0)); });
    // A frame without the touch stands for the lost finger and has to produce the MouseUp. The
    // frame after it shows that the release is reported just once.
    frame();
    frame();
    EXPECT_EQ(p->calls, (std::vector<std::string>{"MouseClick", "MouseMove (20.00, 0.00)", "MouseUp"}));
    EXPECT_FALSE(w.input().getMouseButton(0));
}

TEST_F(TouchHandlerTest, BaseHooksLogOnlyRotateDoubleMoveAndSwap) {
    w.input().setScreenSize(1280, 720);
    // Uses the class itself and not Probe, because Probe's overrides would hide what the base
    // hooks write.
    auto* h = w.createObject("Touch")->addComponent<TouchHandler>();
    h->_deltaPositionRelativeToResolution = false;
    // Capturing starts after the recognizer exists, so only output from the gestures below is
    // compared.
    eng::LogCapture log;
    auto two = [&](Touch a, Touch b) { frame(gt::kFrame, [&](eng::InputState& in) { in.addTouch(a); in.addTouch(b); }); };
    // Press, drag and release of a single finger reach the click, move and cancel hooks, which
    // must not log anything.
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, B, 100, 100)); });
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, M, 200, 100, 100, 0)); });
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, E, 200, 100)); });
    two(T(0, M, 100, 100, 5, 0), T(1, M, 200, 100, 5, 0));
    // Opposite movement starts a pinch. This frame only records the distance 120; the next one
    // measures 140, and that change calls OnSwap.
    two(T(0, M, 90, 100, -10, 0), T(1, M, 210, 100, 10, 0));
    two(T(0, M, 80, 100, -10, 0), T(1, M, 220, 100, 10, 0));
    // The same recognizer switches to the mouse path between frames. Shift with a fresh press then
    // calls the click hook, which is silent, and the rotate hook, which logs.
    h->touchControl = false;
    frame(gt::kFrame, [](eng::InputState& in) {
        in.key("LeftShift", true);
        in.mouseButton(0, true);
    });
    std::vector<std::string> texts;
    for (const auto& e : log.entries()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"OnDoubleMove", "OnSwap", "OnMouseRotate BASE"}));
}

TEST_F(TouchHandlerTest, DoubleMoveToleratesTheOffsetAndNotANumber) {
    Probe* p = make(true, false);
    // Any ordered comparison with a NaN is false, yet the expected answer is true. The check
    // therefore has to reject on a difference that is too large; accepting on one that is small
    // enough would turn this case round.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        eng::Vec3 a, b;
        bool expected;
    };
    // The limit includes its end: 10 against 12 differs by exactly 2 and passes, 12.01 does not.
    // Equal sizes in opposite directions, -3 and 3, differ by 6 and fail, which keeps a pinch from
    // counting as a double move.
    for (const Case& c : {Case{{10, 0, 0}, {12, 0, 0}, true}, Case{{10, 0, 0}, {12.01f, 0, 0}, false},
                          Case{{0, 0, 0}, {0, 0, 0}, true}, Case{{nan, 0, 0}, {0, 0, 0}, true},
                          Case{{-3, 0, 0}, {3, 0, 0}, false}})
        EXPECT_EQ(p->IsDoubleMove(c.a, c.b), c.expected) << c.a.x << " vs " << c.b.x;
}

TEST_F(TouchHandlerTest, CreationRecordsTheScreenOnceAndTurnsOnTouchesAsMouse) {
    EXPECT_FALSE(w.input().touchesDriveMouse());
    Probe* p = make(true, true, 1080, 1920);
    EXPECT_EQ(TouchHandler::Instance(), p);
    EXPECT_EQ(TouchHandler::Resolution(), Vec2(1080, 1920));
    // The base resolution is 667 x 1125, so the factors here are about 0.618 and 0.586. They
    // differ, which means that scaling can change the direction of a movement.
    EXPECT_FLOAT_EQ(p->ResolutionFactorX(), 667.0f / 1080);
    EXPECT_FLOAT_EQ(p->ResolutionFactorY(), 1125.0f / 1920);
    EXPECT_TRUE(w.input().touchesDriveMouse());

    // Resizing after creation must not touch the recorded resolution, even once a frame has run.
    w.input().setScreenSize(640, 480);
    frame();
    EXPECT_EQ(TouchHandler::Resolution(), Vec2(1080, 1920));

    // Removal is immediate, so Instance() has to be null right away, without waiting for a frame.
    w.destroyImmediate(&p->object());
    EXPECT_EQ(TouchHandler::Instance(), nullptr);
}

// The instance is named from construction on, and never outlives its recognizer.
TEST_F(TouchHandlerTest, InstanceIsSetAtConstructionAndNeverDangles) {
    {
        // Created on the stack without a world or an object. The instance must therefore be set by
        // the constructor and cleared by the destructor, not by component callbacks.
        TouchHandler loose;
        EXPECT_EQ(TouchHandler::Instance(), &loose);
    }
    EXPECT_EQ(TouchHandler::Instance(), nullptr);
}

// ResetActionValues forgets the last press, so the next one is never a double.
TEST_F(TouchHandlerTest, ResetActionValuesForgetsThePreviousPress) {
    Probe* p = make(true, false);
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, B, 100, 100)); });
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(0, E, 100, 100)); });
    // Called between the release and the next press at the same point, so that press has nothing
    // to pair with and comes out as "Click 1".
    p->ResetActionValues();
    frame(gt::kFrame, [](eng::InputState& in) { in.addTouch(T(1, B, 100, 100)); });
    EXPECT_EQ(p->calls, (std::vector<std::string>{"Click 0", "Canceled 0", "Click 1"}));
}

}  // namespace
