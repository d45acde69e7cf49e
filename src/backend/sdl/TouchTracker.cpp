// Per-frame touch records from finger events; see the header for the rules.
#include "backend/sdl/TouchTracker.h"

#include <algorithm>

namespace backend {

eng::Vec2 touchPixel(float nx, float ny, int width, int height) {
    return {nx * float(width), (1.0f - ny) * float(height)};
}

TouchTracker::Finger* TouchTracker::live(FingerKey key) {
    for (Finger& f : fingers_)
        if (f.key == key && !f.lifted && !f.canceled) return &f;
    return nullptr;
}

int TouchTracker::freeId() const {
    for (int id = 0;; ++id)
        if (std::none_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) return id;
}

void TouchTracker::fingerDown(FingerKey key, eng::Vec2 p) {
    // A down without the lift before it (lost on the way): keep the finger, it moved.
    if (Finger* f = live(key)) {
        f->pos = p;
        return;
    }
    Finger f;
    f.key = key;
    f.id = freeId();
    f.landed = f.pos = f.reported = p;
    fingers_.push_back(f);
}

void TouchTracker::fingerMove(FingerKey key, eng::Vec2 p) {
    if (Finger* f = live(key))
        f->pos = p;
    else
        fingerDown(key, p);
}

void TouchTracker::fingerUp(FingerKey key, eng::Vec2 p) {
    if (Finger* f = live(key)) {
        f->pos = p;
        f->lifted = true;
    }
}

void TouchTracker::cancelAll() {
    // A finger the game never saw land leaves without a word.
    std::erase_if(fingers_, [](const Finger& f) { return f.fresh; });
    for (Finger& f : fingers_) f.canceled = true;
}

void TouchTracker::emit(eng::InputState& in) {
    for (Finger& f : fingers_) {
        eng::Touch t;
        t.fingerId = f.id;
        t.position = f.pos;
        if (f.fresh) {
            t.phase = eng::TouchPhase::Began;
            t.deltaPosition = f.pos - f.landed;
            f.fresh = false;
        } else {
            t.deltaPosition = f.pos - f.reported;
            if (f.canceled)
                t.phase = eng::TouchPhase::Canceled;
            else if (f.lifted)
                t.phase = eng::TouchPhase::Ended;
            else
                t.phase = f.pos == f.reported ? eng::TouchPhase::Stationary : eng::TouchPhase::Moved;
        }
        f.reported = f.pos;
        in.addTouch(t);
        // A finger lifted in its landing frame reports Began now and Ended next frame.
        f.done = t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled;
    }
    std::erase_if(fingers_, [](const Finger& f) { return f.done; });
}

}  // namespace backend
