// The one clock of a world. Times are double seconds so that a fixed step adds up
// without drifting a frame late; frame times are floats, as the game reads them.
#pragma once
#include <cstdint>

namespace eng {

struct Clock {
    float deltaTime = 0;          // scaled seconds since the previous frame
    float unscaledDeltaTime = 0;  // real seconds since the previous frame
    double time = 0;              // scaled seconds since start, at the start of this frame
    double unscaledTime = 0;      // unscaled seconds since start
    double realtimeSinceStartup = 0;
    float timeScale = 1;
    int64_t frameCount = 0;       // frames begun so far; the current frame's index is frameCount - 1

    /// Starts a new frame of `dt` real seconds.
    void advance(double dt) {
        unscaledDeltaTime = float(dt);
        deltaTime = float(dt * timeScale);
        time += dt * timeScale;
        unscaledTime += dt;
        realtimeSinceStartup += dt;
        ++frameCount;
    }
};

}  // namespace eng
