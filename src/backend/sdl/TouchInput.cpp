// SDL events into the touch tracker and the mouse emulation.
#include "backend/sdl/TouchInput.h"

#include <SDL.h>

namespace backend {

namespace {
// Buttons without an emulated gesture, the middle one among them, give -1 and stay with the mouse.
int emulatedButton(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        default:
            return -1;
    }
}
}  // namespace

bool TouchInput::handle(const SDL_Event& e, int width, int height, const ToPixels& toPixels, eng::InputState& in) {
    // Needed before the event is handled: a right drag places its mirrored finger through the
    // centre at once.
    emulation_.setScreenSize(width, height);
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;  // SDL's own mouse-made fingers
            FingerKey key{int64_t(e.tfinger.touchId), int64_t(e.tfinger.fingerId)};
            eng::Vec2 p = touchPixel(e.tfinger.x, e.tfinger.y, width, height);
            if (e.type == SDL_FINGERDOWN)
                fingers_.fingerDown(key, p);
            else if (e.type == SDL_FINGERMOTION)
                fingers_.fingerMove(key, p);
            else
                fingers_.fingerUp(key, p);
            return true;
        }
        case SDL_MOUSEMOTION:
            // Returns false even while a drag's finger follows the pointer, so the caller still
            // sees the motion.
            if (e.motion.which != SDL_TOUCH_MOUSEID) emulation_.mouseMove(toPixels(e.motion.x, e.motion.y));
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            eng::Vec2 p = toPixels(e.button.x, e.button.y);
            int b = emulatedButton(e.button.button);
            if (b < 0 || !emulation_.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, p)) return false;
            // A taken event is not reported as the mouse, so the pointer's position is passed on
            // here.
            in.setMousePosition(p);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            float dy = e.wheel.preciseY;
            // SDL reports flipped wheels with the sign reversed; turning it back keeps positive
            // away from the user.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            return emulation_.wheel(dy);
        }
        case SDL_WINDOWEVENT:
            // Lifts that happen while another window has focus never arrive.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Both calls are needed: the tracker ends the fingers, while the emulation forgets
                // held buttons and unspent notches.
                fingers_.cancelAll();
                emulation_.cancel();
            }
            return false;
        default:
            return false;
    }
}

void TouchInput::emit(eng::InputState& in) {
    // Covers frames without events, in which the wheel pinch still advances.
    emulation_.setScreenSize(in.screenWidth(), in.screenHeight());
    // Before the records go out, so each step of the wheel pinch is reported in its own frame.
    emulation_.frame();
    fingers_.emit(in);
}

}  // namespace backend
