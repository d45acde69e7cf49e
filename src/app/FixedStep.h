// The window's simulation clock: the world steps in fixed steps of game time whatever
// the display's rate, so a 144 Hz display does not run the game faster and a slow frame
// is caught up with extra steps, up to a clamp past which the game slows down instead
// of spiralling.
#pragma once
#include <algorithm>
#include <cmath>

namespace fw {

class FixedStep {
public:
    FixedStep(double step, int maxSteps) : step_(step), maxSteps_(maxSteps) {}
    /// Adds `elapsed` seconds of wall time; returns how many steps to run now (0 when the
    /// display is faster than the step, at most maxSteps after a long frame).
    int advance(double elapsed) {
        acc_ += std::clamp(elapsed, 0.0, maxSteps_ * step_);
        // A hair of slack so that steps of 1/144 s add up to whole steps of 1/60 s.
        int n = std::min(int(std::floor(acc_ / step_ + 1e-6)), maxSteps_);
        acc_ = std::max(0.0, acc_ - n * step_);
        if (n == maxSteps_) acc_ = std::min(acc_, step_);  // the backlog past the clamp is dropped
        return n;
    }
    double step() const { return step_; }

private:
    double step_;
    int maxSteps_;
    double acc_ = 0;
};

}  // namespace fw
