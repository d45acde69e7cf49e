// Touches reported as mouse input: the first touch of a frame moves the mouse and
// drives the left button, frame by frame; off, touches leave the mouse alone.
#include "engine/input/InputState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::Touch;
using eng::TouchPhase;

/// "x,y down held up fromTouch" after a frame of these touches.
std::string mouseAfter(eng::InputState& in, const std::vector<Touch>& touches) {
    in.beginFrame();
    for (const Touch& t : touches) in.addTouch(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g,%g %d%d%d %d", double(in.mousePosition().x), double(in.mousePosition().y),
                  in.getMouseButtonDown(0), in.getMouseButton(0), in.getMouseButtonUp(0), in.mouseFromTouch());
    return buf;
}

Touch T(int id, TouchPhase p, float x, float y) { return {id, {x, y}, {0, 0}, p}; }

struct Case {
    const char* name;
    std::vector<std::vector<Touch>> frames;
    std::vector<std::string> mouse;  // after each frame: "x,y down held up fromTouch"
};

class TouchesAsMouse : public ::testing::TestWithParam<Case> {};

TEST_P(TouchesAsMouse, DriveTheLeftButton) {
    eng::InputState in;
    in.setTouchesDriveMouse(true);
    std::vector<std::string> got;
    for (const auto& f : GetParam().frames) got.push_back(mouseAfter(in, f));
    EXPECT_EQ(got, GetParam().mouse);
}

constexpr auto B = TouchPhase::Began, M = TouchPhase::Moved, S = TouchPhase::Stationary, E = TouchPhase::Ended,
               C = TouchPhase::Canceled;

INSTANTIATE_TEST_SUITE_P(
    Input, TouchesAsMouse,
    ::testing::Values(
        Case{"TapPressesAndReleases", {{T(0, B, 5, 6)}, {T(0, E, 5, 6)}, {}}, {"5,6 110 1", "5,6 001 1", "5,6 000 0"}},
        Case{"DragHoldsWithoutAnotherPress",
             {{T(0, B, 5, 6)}, {T(0, M, 9, 6)}, {T(0, S, 9, 6)}, {T(0, C, 9, 6)}},
             {"5,6 110 1", "9,6 010 1", "9,6 010 1", "9,6 001 1"}},
        // Only the first touch counts; the second finger does not move the mouse.
        Case{"FirstTouchOnly", {{T(0, B, 1, 1), T(1, B, 50, 50)}, {T(0, M, 2, 1), T(1, E, 50, 50)}},
             {"1,1 110 1", "2,1 010 1"}},
        // A touch that just stops being reported releases the button in the next frame.
        Case{"VanishedTouchReleases", {{T(0, B, 5, 6)}, {T(0, M, 7, 6)}, {}, {}},
             {"5,6 110 1", "7,6 010 1", "7,6 001 1", "7,6 000 0"}},
        // A moved record without its start holds the button, but was never pressed.
        Case{"HeldWithoutABeginning", {{T(0, M, 3, 3)}, {T(0, E, 3, 3)}}, {"3,3 010 1", "3,3 001 1"}},
        // A new finger right after one vanished: released and pressed in the same frame.
        Case{"NewFingerAfterAVanishedOne", {{T(0, B, 5, 6)}, {T(1, B, 8, 8)}}, {"5,6 110 1", "8,8 111 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputState, TouchesLeaveTheMouseAloneUnlessTurnedOn) {
    eng::InputState in;
    in.setMousePosition({100, 100});
    EXPECT_EQ(mouseAfter(in, {T(0, B, 5, 6)}), "100,100 000 0");
    EXPECT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).position, eng::Vec2(5, 6));

    // Turned off while a touch holds the button: the button is let go.
    in.setTouchesDriveMouse(true);
    EXPECT_EQ(mouseAfter(in, {T(0, B, 5, 6)}), "5,6 110 1");
    in.setTouchesDriveMouse(false);
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_EQ(mouseAfter(in, {T(0, M, 9, 9)}), "5,6 000 0");
}

}  // namespace
