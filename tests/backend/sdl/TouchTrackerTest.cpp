// Finger events into per-frame touch records, without a window: pixel conversion,
// phases and deltas frame by frame, finger ids and order.
#include "backend/sdl/TouchTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TouchTestUtil.h"

namespace {

using backend::FingerKey;
using backend::TouchTracker;
using eng::Vec2;

using touchtest::emitFrame;

TEST(TouchPixel, NormalisedTopLeftBecomesBottomLeftPixels) {
    struct Case {
        float nx, ny;
        int w, h;
        Vec2 expected;
    };
    for (const Case& c : {Case{0, 0, 1280, 720, {0, 720}}, Case{1, 1, 1280, 720, {1280, 0}},
                          Case{0.5f, 0.25f, 1280, 720, {640, 540}}, Case{0.1f, 0.9f, 2560, 1440, {256, 144}}}) {
        // Y is flipped as well as scaled: 0.25 of 720 is 180 from the top, which is 540 from the
        // bottom.
        Vec2 p = backend::touchPixel(c.nx, c.ny, c.w, c.h);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.nx << "," << c.ny;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.nx << "," << c.ny;
    }
}

struct TrackCase {
    const char* name;
    // Events of each frame, then the records that frame emits.
    std::vector<std::pair<std::function<void(TouchTracker&)>, std::vector<std::string>>> frames;
};
// gtest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

// kA and kB differ only in the second number, kA and kOther only in the first, so a lookup that
// ignored either half would merge two fingers.
const FingerKey kA{7, 100}, kB{7, 200}, kOther{8, 100};

class Tracking : public ::testing::TestWithParam<TrackCase> {};

TEST_P(Tracking, EmitsTheseRecords) {
    TouchTracker t;
    int i = 0;
    for (const auto& [events, records] : GetParam().frames) {
        // Called without a check for an empty function, so a frame without events has to pass
        // `none`; an empty std::function would throw here.
        events(t);
        // Emitting moves the tracker on to the next frame, so it happens exactly once per entry,
        // after that entry's events.
        EXPECT_EQ(emitFrame(t), records) << "frame " << i;
        ++i;
    }
    // A case has to lift or cancel its fingers and give the tracker a frame to report it, or this
    // fails.
    EXPECT_EQ(t.fingerCount(), 0) << "every finger gone at the end";
}

auto none = [](TouchTracker&) {};

INSTANTIATE_TEST_SUITE_P(
    Fingers, Tracking,
    ::testing::Values(
        TrackCase{"LandMoveRestLift",
                  {{[](TouchTracker& t) { t.fingerDown(kA, {10, 20}); }, {"0 began 10,20 d 0,0"}},
                   {[](TouchTracker& t) { t.fingerMove(kA, {13, 24}); }, {"0 moved 13,24 d 3,4"}},
                   {none, {"0 stationary 13,24 d 0,0"}},
                   {[](TouchTracker& t) {
                        // Two moves in one frame give one record. Its delta runs from the last
                        // emitted place, 13,24, to the final 15,30, so the stop at 20,24 leaves no
                        // trace.
                        t.fingerMove(kA, {20, 24});
                        t.fingerMove(kA, {15, 30});
                    },
                    {"0 moved 15,30 d 2,6"}},
                   {[](TouchTracker& t) { t.fingerUp(kA, {16, 30}); }, {"0 ended 16,30 d 1,0"}},
                   {none, {}}}},
        // The landing frame's record carries the movement within that frame, which the
        // double-tap test reads.
        TrackCase{"MovementInTheLandingFrameIsItsDelta",
                  {{[](TouchTracker& t) {
                        // The phase stays began although the finger moved; the delta counts from
                        // the landing place, 13 - 10 and 14 - 10.
                        t.fingerDown(kA, {10, 10});
                        t.fingerMove(kA, {13, 14});
                    },
                    {"0 began 13,14 d 3,4"}},
                   {[](TouchTracker& t) { t.fingerUp(kA, {13, 14}); }, {"0 ended 13,14 d 0,0"}}}},
        TrackCase{"TapWithinOneFrameBeginsThenEndsNextFrame",
                  {{[](TouchTracker& t) {
                        t.fingerDown(kA, {5, 5});
                        // The lift is held back a frame, so a reader that polls once per frame
                        // sees both the began and the ended.
                        t.fingerUp(kA, {5, 5});
                    },
                    {"0 began 5,5 d 0,0"}},
                   {none, {"0 ended 5,5 d 0,0"}},
                   {none, {}}}},
        TrackCase{"SecondTapOfTheSameKeyInOneFrameIsANewFinger",
                  {{[](TouchTracker& t) { t.fingerDown(kA, {5, 5}); }, {"0 began 5,5 d 0,0"}},
                   {[](TouchTracker& t) {
                        t.fingerUp(kA, {5, 5});
                        // The lifted finger still owes its ended record and so keeps id 0; the new
                        // one under the same key gets id 1, and the next lift of kA must end that
                        // one.
                        t.fingerDown(kA, {9, 9});
                    },
                    {"0 ended 5,5 d 0,0", "1 began 9,9 d 0,0"}},
                   {[](TouchTracker& t) { t.fingerUp(kA, {9, 9}); }, {"1 ended 9,9 d 0,0"}}}},
        // Oldest first, lowest free id, keys of different devices apart.
        TrackCase{"FingersKeepLandingOrderAndReuseTheLowestFreeId",
                  {{[](TouchTracker& t) {
                        t.fingerDown(kA, {1, 1});
                        t.fingerDown(kOther, {2, 2});
                    },
                    {"0 began 1,1 d 0,0", "1 began 2,2 d 0,0"}},
                   {[](TouchTracker& t) {
                        // Id 0 becomes free once this ended record is out. The next finger takes
                        // it, yet is listed after id 1 because it landed later.
                        t.fingerUp(kA, {1, 1});
                        t.fingerMove(kOther, {3, 2});
                    },
                    {"0 ended 1,1 d 0,0", "1 moved 3,2 d 1,0"}},
                   {[](TouchTracker& t) { t.fingerDown(kB, {4, 4}); }, {"1 stationary 3,2 d 0,0", "0 began 4,4 d 0,0"}},
                   {[](TouchTracker& t) {
                        // Lifted in the reverse of the landing order; the records still follow the
                        // landing order, so id 1 ends first.
                        t.fingerUp(kB, {4, 4});
                        t.fingerUp(kOther, {3, 2});
                    },
                    {"1 ended 3,2 d 0,0", "0 ended 4,4 d 0,0"}}}},
        // Events that come without their start: a move lands the finger, a lift is dropped,
        // a second down is a move.
        TrackCase{"EventsWithoutTheirStart",
                  {{[](TouchTracker& t) {
                        t.fingerUp(kB, {9, 9});
                        // With no earlier place to measure from, the finger lands with a zero
                        // delta.
                        t.fingerMove(kA, {10, 10});
                    },
                    {"0 began 10,10 d 0,0"}},
                   {[](TouchTracker& t) { t.fingerDown(kA, {12, 10}); }, {"0 moved 12,10 d 2,0"}},
                   {[](TouchTracker& t) { t.fingerUp(kA, {12, 10}); }, {"0 ended 12,10 d 0,0"}}}},
        // Focus lost: the fingers down report canceled once; one that landed in the same
        // frame was never seen and goes silently.
        TrackCase{"CancelAll",
                  {{[](TouchTracker& t) { t.fingerDown(kA, {1, 1}); }, {"0 began 1,1 d 0,0"}},
                   {[](TouchTracker& t) {
                        t.fingerDown(kB, {2, 2});
                        // The move before the cancel still counts: from 1,1 to 4,5 gives the
                        // canceled record its delta of 3,4.
                        t.fingerMove(kA, {4, 5});
                        t.cancelAll();
                        // A lift that arrives after the cancel must not turn the canceled record
                        // into an ended one or add a second.
                        t.fingerUp(kA, {4, 5});
                    },
                    {"0 canceled 4,5 d 3,4"}},
                   {none, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Records add to a frame's touches, so the engine's touches-as-mouse sees the oldest first.
TEST(TouchTracker, OldestFingerDrivesTheMouseWhenTouchesDo) {
    TouchTracker t;
    eng::InputState in;
    in.setTouchesDriveMouse(true);
    in.beginFrame();
    t.fingerDown(kA, {10, 10});
    t.fingerDown(kB, {50, 50});
    // Emits into its own input state, not through emitFrame, which returns only text and drops the
    // state whose mouse is checked here.
    t.emit(in);
    EXPECT_EQ(in.mousePosition(), Vec2(10, 10));
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.mouseFromTouch());
}

}  // namespace
