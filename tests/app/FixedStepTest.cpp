// The window's fixed-step clock against display rates and slow frames.
#include "app/FixedStep.h"

#include <gtest/gtest.h>

namespace {

int stepsFor(double seconds, double displayHz) {
    fw::FixedStep clock(1.0 / 60.0, 6);
    int steps = 0, frames = int(seconds * displayHz + 0.5);
    for (int i = 0; i < frames; ++i) steps += clock.advance(1.0 / displayHz);
    return steps;
}

TEST(FixedStep, SameGameTimeSameStepsAtEveryDisplayRate) {
    // Ten seconds of play are 600 steps on any display; a 144 Hz one shows some twice.
    for (double hz : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0})
        EXPECT_NEAR(stepsFor(10, hz), 600, 1) << hz << " Hz";
    EXPECT_EQ(stepsFor(10, 60), stepsFor(10, 144));
}

TEST(FixedStep, SlowFramesCatchUpUpToTheClamp) {
    fw::FixedStep clock(1.0 / 60.0, 6);
    EXPECT_EQ(clock.advance(0.05), 3);   // a busy frame: three steps at once
    EXPECT_EQ(clock.advance(0.004), 0);  // a fast one: none yet
    EXPECT_EQ(clock.advance(0.0127), 1);
    // A two-second stall runs at most six steps and leaves no backlog behind.
    EXPECT_EQ(clock.advance(2.0), 6);
    EXPECT_LE(clock.advance(1.0 / 60.0), 2);
    EXPECT_EQ(clock.advance(-1.0), 0);  // a clock that went back adds nothing
}

}  // namespace
