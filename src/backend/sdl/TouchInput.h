// The window's touch input: SDL finger events become touch records (normalised
// coordinates turned into drawable pixels with the origin at the bottom-left), and,
// with emulation on (the default), the mouse's left drag, right drag and wheel become
// emulated fingers (see TouchEmulation.h).
//
// How emulated touches and the real mouse live together: with emulation on, the left
// and right buttons and the wheel reach the game only as touches; the pointer's
// position still moves the mouse, so hovering works. A click is therefore one touch,
// pressed once by the event system through its finger; where the game reads the mouse
// (the recognizer with touchControl off), the engine's reporting of touches as mouse
// input hands it the same finger as the left button. No click is seen twice. Mouse
// events SDL makes from real touches, and finger events it makes from the mouse, are
// dropped: the fingers come from here only.
//
// The window calls handle() for every event and emit() once per frame.
#pragma once
#include <functional>

#include "backend/sdl/TouchEmulation.h"
#include "backend/sdl/TouchTracker.h"
#include "engine/input/InputState.h"

union SDL_Event;

namespace backend {

class TouchInput {
public:
    /// Pixels of a mouse event's window point, origin bottom-left.
    using ToPixels = std::function<eng::Vec2(int x, int y)>;

    /// Whether the mouse becomes touches; change it only while no button is held.
    void setEmulation(bool on) { emulation_.enabled = on; }
    /// Whether the mouse becomes touches.
    bool emulation() const { return emulation_.enabled; }

    /// Takes finger events and, with emulation on, mouse buttons and the wheel. True when
    /// the event is used up and must not be reported as the mouse. `width` x `height`
    /// is the drawable size in pixels.
    bool handle(const SDL_Event& e, int width, int height, const ToPixels& toPixels, eng::InputState& in);
    /// Adds this frame's touch records to `in`; call once per frame after the events and
    /// after the screen size of `in` is set.
    void emit(eng::InputState& in);

private:
    TouchTracker fingers_;
    TouchEmulation emulation_{fingers_};
};

}  // namespace backend
