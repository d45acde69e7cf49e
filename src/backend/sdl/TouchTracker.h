// Fingers between window events and the engine's touch records. Feed it the downs,
// moves and lifts of a frame (positions in pixels, origin bottom-left), then emit()
// once per frame: every finger down gets one record with its phase and its movement
// since the previous frame. A finger that did not move reports Stationary; a finger
// that lands and lifts within one frame reports Began in that frame and Ended in the
// next, so no tap is lost. Records come oldest finger first, which makes touch 0 the
// finger that landed first.
//
// Fingers are named by the caller's key (device and finger of the window system, or
// a reserved key for emulated fingers); the records carry small ids instead, the
// lowest free one at landing, as a phone numbers its fingers.
//
// Pure: no window, no SDL; main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/input/InputState.h"
#include "engine/math/Vec.h"

namespace backend {

/// A window-system finger: its touch device and its finger on that device.
struct FingerKey {
    int64_t device = 0;
    int64_t finger = 0;
    /// Same device and finger.
    bool operator==(const FingerKey&) const = default;
};

/// Normalised window coordinates (0..1 from the top-left corner) to pixels with the
/// origin at the bottom-left corner of a `width` x `height` pixel drawable.
eng::Vec2 touchPixel(float nx, float ny, int width, int height);

class TouchTracker {
public:
    /// A finger landed at `p`. A key already down is treated as a move.
    void fingerDown(FingerKey key, eng::Vec2 p);
    /// A finger moved to `p`; a finger never seen down lands there.
    void fingerMove(FingerKey key, eng::Vec2 p);
    /// A finger lifted at `p`; unknown keys are ignored.
    void fingerUp(FingerKey key, eng::Vec2 p);
    /// Every finger down is canceled (focus lost): each reports Canceled once.
    void cancelAll();
    /// Adds this frame's records to `in` and moves on to the next frame.
    void emit(eng::InputState& in);
    /// Fingers that will report in the next emit.
    int fingerCount() const { return int(fingers_.size()); }

private:
    struct Finger {
        FingerKey key;
        int id = 0;
        eng::Vec2 landed;    // where it came down, for the landing frame's movement
        eng::Vec2 pos;       // latest
        eng::Vec2 reported;  // as of the last record
        bool fresh = true;   // not reported yet
        bool lifted = false;
        bool canceled = false;
        bool done = false;   // reported its end: gone after this frame
    };
    Finger* live(FingerKey key);
    int freeId() const;
    std::vector<Finger> fingers_;
};

}  // namespace backend
