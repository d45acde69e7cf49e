// Touches from a mouse, so a desktop player can do what a phone player does:
//   - a left-button drag is one finger: it lands on the press, follows the pointer
//     and lifts on the release;
//   - a right-button drag is a two-finger pinch about the window centre: one finger
//     under the pointer, the other mirrored through the centre, so dragging away from
//     the centre spreads them and dragging towards it pinches;
//   - the wheel is a short pinch about the window centre: two fingers land half the
//     shorter window side apart, open a little so the gesture counts as a pinch, then
//     spread by a tenth of the shorter side per notch up (towards each other per
//     notch down), at most one notch a frame, and lift once the notches are used.
//     As with real fingers the recognizer reports the spread since the pinch began,
//     so a long burst of notches zooms faster than the same notches one by one.
// Emulated fingers go into a TouchTracker like real ones; the game sees plain touch
// records. While emulation is on, the left and right buttons and the wheel are taken
// (the caller must not report them as the mouse) and the pointer's position still
// reaches the mouse. With emulation off every call passes the mouse through.
//
// Pure: fed plain events in pixels (origin bottom-left); main thread only.
#pragma once
#include "backend/sdl/TouchTracker.h"
#include "engine/math/Vec.h"

namespace backend {

class TouchEmulation {
public:
    explicit TouchEmulation(TouchTracker& fingers) : fingers_(fingers) {}

    /// Whether the mouse becomes touches (on by default).
    bool enabled = true;

    /// Drawable size in pixels: the pinches' centre and sizes follow it.
    void setScreenSize(int width, int height);
    /// Button 0 left, 1 right went down or up at `p`; true when taken as touches.
    bool mouseButton(int button, bool down, eng::Vec2 p);
    /// The pointer moved to `p`; drags move their fingers.
    void mouseMove(eng::Vec2 p);
    /// Wheel notches (positive away from the user); true when taken as touches.
    bool wheel(float notches);
    /// Drops every emulated gesture (focus lost); the tracker cancels the fingers itself.
    void cancel();
    /// Advances the wheel pinch by one frame; call before the tracker emits.
    void frame();

    /// Finger keys of the emulated fingers, on a device no window system uses.
    static constexpr int64_t kDevice = -0x454d55;
    static constexpr FingerKey kLeft{kDevice, 0};
    static constexpr FingerKey kRightA{kDevice, 1};
    static constexpr FingerKey kRightB{kDevice, 2};
    static constexpr FingerKey kWheelA{kDevice, 3};
    static constexpr FingerKey kWheelB{kDevice, 4};

    /// Start gap of the wheel pinch, as a fraction of the shorter window side.
    static constexpr float kWheelGap = 0.5f;
    /// Spread per notch, as a fraction of the shorter window side.
    static constexpr float kWheelNotch = 0.1f;
    /// Narrowest gap, as a fraction of the shorter side, before the pinch lifts.
    static constexpr float kWheelMinGap = 0.1f;
    /// Pixels each finger opens in the frame that sets the pinch's reference.
    static constexpr float kWheelOpen = 12;

private:
    enum class Wheel { Idle, Landed, Open };
    eng::Vec2 centre() const;
    float side() const;
    eng::Vec2 mirror(eng::Vec2 p) const { return centre() * 2 - p; }
    void placeWheelFingers(bool land);

    TouchTracker& fingers_;
    int width_ = 1280, height_ = 720;
    bool left_ = false, right_ = false;
    Wheel wheel_ = Wheel::Idle;
    float pending_ = 0;  // notches not yet spread
    float gap_ = 0;      // current wheel finger gap, pixels
};

}  // namespace backend
