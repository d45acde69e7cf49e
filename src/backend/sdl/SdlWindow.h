// The desktop window: an SDL2 window with an OpenGL 3.3 core context, its renderer,
// and its events turned into eng::InputState.
//
// Create one on the main thread after checking displayAvailable(); it owns the SDL video
// subsystem, the GL context and a GlRenderer drawing into the window's back buffer,
// sized in drawable pixels (which differ from window points on HiDPI screens).
// Each frame: pollEvents(input), renderer().render(frame), swap().
//
// Input: the mouse position is in drawable pixels with the origin at the bottom-left;
// buttons are 0 left, 1 right, 2 middle; the wheel adds to the scroll; keys are named
// "A".."Z", "0".."9", "Escape", "LeftShift", "RightShift", "LeftControl", "Space",
// "Return", "Tab", "Backspace", "Up", "Down", "Left", "Right", "F1".."F12" (others are dropped), key
// repeats are ignored. Closing the window requests quit; a resize updates the screen
// size and the renderer. Touches are never turned into mouse events (SDL's hint is off
// and mouse events that come from touches are dropped); finger events become touch
// records in TouchInput, which also turns mouse drags and the wheel into emulated
// touches (left and right buttons and the wheel then reach the game as touches only).
#pragma once
#include <memory>
#include <string>

#include "backend/gl/Renderer.h"
#include "backend/sdl/TouchInput.h"
#include "engine/input/InputState.h"

struct SDL_Window;

namespace backend {

class GlRenderer;

class SdlWindow {
public:
    /// A resizable window of w x h points with vsync on; nullptr and `error` on failure.
    static std::unique_ptr<SdlWindow> create(const std::string& title, int w, int h, std::string* error);
    /// False when no window can be opened: no DISPLAY nor WAYLAND_DISPLAY (and no
    /// SDL_VIDEODRIVER chosen), or SDL's video subsystem does not start.
    static bool displayAvailable();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    Renderer& renderer();
    /// Shows the frame just rendered (waits for vsync).
    void swap();
    /// Feeds every pending event into `in` and refreshes its screen size. Call once per
    /// frame after in.beginFrame().
    void pollEvents(eng::InputState& in);
    /// Replaces the window's title.
    void setTitle(const std::string& title);
    /// Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    SdlWindow() = default;
    void refreshSize();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<GlRenderer> renderer_;
    int width_ = 0, height_ = 0;           // drawable pixels
    int pointsW_ = 0, pointsH_ = 0;        // window points
    TouchInput touch_;
};

}  // namespace backend
