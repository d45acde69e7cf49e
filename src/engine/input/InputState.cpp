#include "engine/input/InputState.h"

namespace eng {

void InputState::beginFrame() {
    for (int i = 0; i < 3; ++i) down_[i] = up_[i] = false;
    scroll_ = 0;
    keysDown_.clear();
    keysUp_.clear();
    touches_.clear();
    focusLost_ = false;
    mouseFromTouch_ = false;
    touchMayResume_ = false;
    if (touchHolds_) {
        // A finger that stays down reports again this frame and takes the release back;
        // one that simply stops being reported must not leave the button held.
        mouseButton(0, false);
        touchHolds_ = false;
        touchMayResume_ = true;
        mouseFromTouch_ = true;
    }
}

void InputState::addTouch(const Touch& t) {
    touches_.push_back(t);
    if (!touchesDriveMouse_ || touches_.size() != 1) return;
    mouseFromTouch_ = true;
    mousePos_ = t.position;
    switch (t.phase) {
        case TouchPhase::Began:
            touchMayResume_ = false;
            mouseButton(0, true);
            touchHolds_ = true;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (touchMayResume_) up_[0] = false;
            touchMayResume_ = false;
            held_[0] = true;  // held without a press: the press was reported when it began
            touchHolds_ = true;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            touchMayResume_ = false;
            mouseButton(0, false);
            touchHolds_ = false;
            break;
    }
}

void InputState::setTouchesDriveMouse(bool on) {
    if (!on && touchHolds_) mouseButton(0, false);
    if (!on) touchHolds_ = touchMayResume_ = false;
    touchesDriveMouse_ = on;
}

void InputState::mouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (down && !held_[b]) down_[b] = true;
    if (!down && held_[b]) up_[b] = true;
    held_[b] = down;
}

void InputState::key(const std::string& name, bool down) {
    if (down && !keysHeld_.count(name)) {
        keysDown_.insert(name);
        keysHeld_.insert(name);
    } else if (!down && keysHeld_.count(name)) {
        keysUp_.insert(name);
        keysHeld_.erase(name);
    }
}

}  // namespace eng
