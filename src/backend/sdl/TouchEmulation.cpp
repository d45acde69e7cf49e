// Mouse drags and the wheel as fingers; see the header for the gestures.
#include "backend/sdl/TouchEmulation.h"

#include <algorithm>
#include <cmath>

namespace backend {

void TouchEmulation::setScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
}

eng::Vec2 TouchEmulation::centre() const {
    return {float(width_) * 0.5f, float(height_) * 0.5f};
}

float TouchEmulation::side() const {
    // At least 1, so a window with a zero side still gives the wheel pinch a gap above zero.
    return float(std::max(1, std::min(width_, height_)));
}

bool TouchEmulation::mouseButton(int button, bool down, eng::Vec2 p) {
    if (!enabled || (button != 0 && button != 1)) return false;
    if (button == 0) {
        // The held flag pairs each lift with a landing: a repeated press or a stray release
        // touches no finger, yet the event still counts as taken.
        if (down && !left_) fingers_.fingerDown(kLeft, p);
        if (!down && left_) fingers_.fingerUp(kLeft, p);
        left_ = down;
    } else {
        if (down && !right_) {
            fingers_.fingerDown(kRightA, p);
            fingers_.fingerDown(kRightB, mirror(p));
        }
        if (!down && right_) {
            fingers_.fingerUp(kRightA, p);
            fingers_.fingerUp(kRightB, mirror(p));
        }
        right_ = down;
    }
    return true;
}

void TouchEmulation::mouseMove(eng::Vec2 p) {
    if (!enabled) return;
    // The tracker lands a finger when a move names an unknown key, so moves without a held button
    // must not reach it.
    if (left_) fingers_.fingerMove(kLeft, p);
    if (right_) {
        fingers_.fingerMove(kRightA, p);
        fingers_.fingerMove(kRightB, mirror(p));
    }
}

bool TouchEmulation::wheel(float notches) {
    if (!enabled) return false;
    // A NaN or infinity added here would stay in the sum and spoil later gaps.
    if (std::isfinite(notches)) pending_ += notches;
    return true;
}

void TouchEmulation::cancel() {
    // With the buttons forgotten, a release after the cancel lifts nothing and a move lands no new
    // finger.
    left_ = right_ = false;
    wheel_ = Wheel::Idle;
    pending_ = 0;
}

void TouchEmulation::placeWheelFingers(bool land) {
    eng::Vec2 c = centre(), half{gap_ * 0.5f, 0};
    if (land) {
        fingers_.fingerDown(kWheelA, c - half);
        fingers_.fingerDown(kWheelB, c + half);
    } else {
        fingers_.fingerMove(kWheelA, c - half);
        fingers_.fingerMove(kWheelB, c + half);
    }
}

void TouchEmulation::frame() {
    switch (wheel_) {
        case Wheel::Idle:
            if (pending_ == 0 || !enabled) return;
            gap_ = kWheelGap * side();
            placeWheelFingers(true);
            wheel_ = Wheel::Landed;
            return;
        case Wheel::Landed:
            // Opening wide enough apart that the move is no parallel move: this frame
            // becomes the pinch's reference.
            gap_ += 2 * kWheelOpen;
            placeWheelFingers(false);
            wheel_ = Wheel::Open;
            return;
        case Wheel::Open: {
            // Spends at most one notch and leaves the rest for later frames. With a shorter side
            // of 720 the gap lands at 360, opens to 384, and 2.5 notches carry it to 456, 528 and
            // 564.
            float step = std::clamp(pending_, -1.0f, 1.0f);
            float gap = gap_ + step * kWheelNotch * side();
            // A gap that would become too narrow lifts the fingers with the notches unspent, so
            // the next frame lands a new pinch for them.
            if (step == 0 || gap < kWheelMinGap * side()) {
                eng::Vec2 c = centre(), half{gap_ * 0.5f, 0};
                fingers_.fingerUp(kWheelA, c - half);
                fingers_.fingerUp(kWheelB, c + half);
                wheel_ = Wheel::Idle;
                return;
            }
            pending_ -= step;
            gap_ = gap;
            placeWheelFingers(false);
            return;
        }
    }
}

}  // namespace backend
