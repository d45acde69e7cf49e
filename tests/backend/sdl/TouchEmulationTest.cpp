// The mouse as fingers, without a window: which events are taken, and the touch
// records of a left drag, a right-drag pinch and the wheel's pinch frame by frame.
#include "backend/sdl/TouchEmulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TouchTestUtil.h"

namespace {

using backend::TouchEmulation;
using backend::TouchTracker;
using Rec = std::vector<std::string>;

struct EmuFrame {
    std::function<void(TouchEmulation&)> events;
    Rec records;
};

struct EmuCase {
    const char* name;
    std::vector<EmuFrame> frames;
};
void PrintTo(const EmuCase& c, std::ostream* os) { *os << c.name; }

class Emulation : public ::testing::TestWithParam<EmuCase> {};

// 1280 x 720: the centre is (640, 360), the shorter side 720, so the wheel pinch
// lands 360 apart, opens to 384 and spreads 72 per notch.
TEST_P(Emulation, GivesTheseRecords) {
    TouchTracker fingers;
    TouchEmulation emu(fingers);
    emu.setScreenSize(1280, 720);
    int i = 0;
    for (const EmuFrame& f : GetParam().frames) {
        if (f.events) f.events(emu);
        emu.frame();
        EXPECT_EQ(touchtest::emitFrame(fingers), f.records) << "frame " << i;
        ++i;
    }
    EXPECT_EQ(fingers.fingerCount(), 0) << "every finger lifted at the end";
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, Emulation,
    ::testing::Values(
        EmuCase{"LeftDragIsOneFinger",
                {{[](TouchEmulation& e) { e.mouseButton(0, true, {100, 100}); }, {"0 began 100,100 d 0,0"}},
                 {[](TouchEmulation& e) { e.mouseMove({110, 96}); }, {"0 moved 110,96 d 10,-4"}},
                 {nullptr, {"0 stationary 110,96 d 0,0"}},
                 {[](TouchEmulation& e) { e.mouseButton(0, false, {110, 96}); }, {"0 ended 110,96 d 0,0"}},
                 {[](TouchEmulation& e) { e.mouseMove({300, 300}); }, {}}}},
        // The second finger mirrors the pointer through the centre.
        EmuCase{"RightDragIsAPinchAboutTheCentre",
                {{[](TouchEmulation& e) { e.mouseButton(1, true, {740, 360}); },
                  {"0 began 740,360 d 0,0", "1 began 540,360 d 0,0"}},
                 {[](TouchEmulation& e) { e.mouseMove({790, 380}); },
                  {"0 moved 790,380 d 50,20", "1 moved 490,340 d -50,-20"}},
                 {[](TouchEmulation& e) { e.mouseButton(1, false, {790, 380}); },
                  {"0 ended 790,380 d 0,0", "1 ended 490,340 d 0,0"}}}},
        // Land, open (the pinch's reference frame), spread, lift.
        EmuCase{"WheelNotchUpIsAShortSpread",
                {{[](TouchEmulation& e) { e.wheel(1); }, {"0 began 460,360 d 0,0", "1 began 820,360 d 0,0"}},
                 {nullptr, {"0 moved 448,360 d -12,0", "1 moved 832,360 d 12,0"}},
                 {nullptr, {"0 moved 412,360 d -36,0", "1 moved 868,360 d 36,0"}},
                 {nullptr, {"0 ended 412,360 d 0,0", "1 ended 868,360 d 0,0"}},
                 {nullptr, {}}}},
        // At most a notch a frame; notches that come while the pinch runs join it.
        EmuCase{"NotchesSpreadOneAFrameAndJoinARunningPinch",
                {{[](TouchEmulation& e) { e.wheel(-1.5f); }, {"0 began 460,360 d 0,0", "1 began 820,360 d 0,0"}},
                 {[](TouchEmulation& e) { e.wheel(-1); }, {"0 moved 448,360 d -12,0", "1 moved 832,360 d 12,0"}},
                 {nullptr, {"0 moved 484,360 d 36,0", "1 moved 796,360 d -36,0"}},
                 {nullptr, {"0 moved 520,360 d 36,0", "1 moved 760,360 d -36,0"}},
                 {nullptr, {"0 moved 538,360 d 18,0", "1 moved 742,360 d -18,0"}},
                 {nullptr, {"0 ended 538,360 d 0,0", "1 ended 742,360 d 0,0"}}}},
        // Pinching in stops before the fingers come closer than a tenth of the short
        // side; the rest of the notches make a new pinch.
        EmuCase{"PinchInStopsAtTheNarrowestGapAndStartsOver",
                {{[](TouchEmulation& e) { e.wheel(-5); }, {"0 began 460,360 d 0,0", "1 began 820,360 d 0,0"}},
                 {nullptr, {"0 moved 448,360 d -12,0", "1 moved 832,360 d 12,0"}},
                 {nullptr, {"0 moved 484,360 d 36,0", "1 moved 796,360 d -36,0"}},
                 {nullptr, {"0 moved 520,360 d 36,0", "1 moved 760,360 d -36,0"}},
                 {nullptr, {"0 moved 556,360 d 36,0", "1 moved 724,360 d -36,0"}},
                 {nullptr, {"0 moved 592,360 d 36,0", "1 moved 688,360 d -36,0"}},
                 {nullptr, {"0 ended 592,360 d 0,0", "1 ended 688,360 d 0,0"}},
                 {nullptr, {"0 began 460,360 d 0,0", "1 began 820,360 d 0,0"}},
                 {nullptr, {"0 moved 448,360 d -12,0", "1 moved 832,360 d 12,0"}},
                 {nullptr, {"0 moved 484,360 d 36,0", "1 moved 796,360 d -36,0"}},
                 {nullptr, {"0 ended 484,360 d 0,0", "1 ended 796,360 d 0,0"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Focus lost: the tracker cancels the finger, the emulation forgets the held button,
// so the release that never came does not matter and the next press lands anew.
TEST(TouchEmulation, CancelForgetsTheDrag) {
    TouchTracker fingers;
    TouchEmulation emu(fingers);
    emu.mouseButton(0, true, {100, 100});
    EXPECT_EQ(touchtest::emitFrame(fingers), Rec{"0 began 100,100 d 0,0"});
    fingers.cancelAll();
    emu.cancel();
    EXPECT_EQ(touchtest::emitFrame(fingers), Rec{"0 canceled 100,100 d 0,0"});
    emu.mouseMove({150, 100});
    emu.mouseButton(0, false, {150, 100});
    EXPECT_EQ(touchtest::emitFrame(fingers), Rec{});
    emu.mouseButton(0, true, {150, 100});
    EXPECT_EQ(touchtest::emitFrame(fingers), Rec{"0 began 150,100 d 0,0"});
}

TEST(TouchEmulation, TakesButtonsAndWheelOnlyWhileOn) {
    TouchTracker fingers;
    TouchEmulation emu(fingers);
    EXPECT_TRUE(emu.mouseButton(0, true, {1, 1}));
    EXPECT_TRUE(emu.mouseButton(0, false, {1, 1}));
    EXPECT_TRUE(emu.mouseButton(1, true, {1, 1}));
    EXPECT_TRUE(emu.mouseButton(1, false, {1, 1}));
    EXPECT_FALSE(emu.mouseButton(2, true, {1, 1})) << "the middle button stays the mouse's";
    EXPECT_TRUE(emu.wheel(1));
    EXPECT_TRUE(emu.wheel(std::numeric_limits<float>::quiet_NaN())) << "taken, and ignored";

    TouchTracker quiet;
    TouchEmulation off(quiet);
    off.enabled = false;
    EXPECT_FALSE(off.mouseButton(0, true, {1, 1}));
    off.mouseMove({5, 5});
    EXPECT_FALSE(off.wheel(1));
    off.frame();
    EXPECT_TRUE(touchtest::emitFrame(quiet).empty());
}

}  // namespace
