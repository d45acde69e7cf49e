#include "engine/input/InputState.h"

namespace eng {

void InputState::beginFrame() {
    for (int i = 0; i < 3; ++i) down_[i] = up_[i] = false;
    scroll_ = 0;
    keysDown_.clear();
    keysUp_.clear();
    touches_.clear();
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
