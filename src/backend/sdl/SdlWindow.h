// The desktop window: an SDL2 window with an OpenGL 3.3 core context, its renderer,
// and its events turned into eng::InputState.
//
// Create one on the main thread after checking displayAvailable(); it owns the SDL video
// subsystem, the GL context and a GlRenderer drawing into the window's back buffer,
// sized in drawable pixels (which differ from window points on HiDPI screens).
// Each frame: pollEvents(input), renderer().render(frame), swap().
//
// Pacing: swap() waits for the display's refresh with adaptive vsync where the driver
// has it, else plain vsync; where neither is honoured (a driver that returns from every
// swap at once, as under a virtual X server) it sleeps to the display's rate instead.
// Place: create() takes the place a previous run left (size and position in window
// points, full screen or not); a position off every current display is ignored and
// the window is centred. place() is the windowed place to keep for the next run, also
// while the window is full screen.
//
// Input: the mouse position is in drawable pixels with the origin at the bottom-left;
// buttons are 0 left, 1 right, 2 middle; the wheel adds to the scroll; keys are named
// "A".."Z", "0".."9", "Escape", "LeftShift", "RightShift", "LeftControl", "Space",
// "Return", "Tab", "Backspace", "Up", "Down", "Left", "Right", "LeftAlt", "RightAlt", "F1".."F12"
// (others are dropped), key
// repeats are ignored. Closing the window requests quit; a resize updates the screen
// size and the renderer. Touches are never turned into mouse events (SDL's hint is off
// and mouse events that come from touches are dropped); finger events become touch
// records in TouchInput, which also turns mouse drags and the wheel into emulated
// touches (left and right buttons and the wheel then reach the game as touches only).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "backend/gl/Renderer.h"
#include "backend/sdl/TouchInput.h"
#include "engine/input/InputState.h"

struct SDL_Window;

namespace backend {

class GlRenderer;

/// Where a window stands, in window points; w or h 0: no size known.
struct WindowPlace {
    int x = 0, y = 0, w = 0, h = 0;
    bool hasPosition = false;
    bool fullscreen = false;
};

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

/// True when at least a grip of the window (its top strip, 64 x 32 points, or all of
/// a smaller window) lies on one of the displays.
bool placeOnDisplays(const WindowPlace& p, const std::vector<ScreenRect>& displays);

class SdlWindow {
public:
    /// A resizable window of w x h points with vsync on, or at `saved`'s place when it
    /// has a size; nullptr and `error` on failure.
    static std::unique_ptr<SdlWindow> create(const std::string& title, int w, int h, std::string* error,
                                             const WindowPlace* saved = nullptr);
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
    /// Desktop full screen (the display's own mode) on or off.
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    /// The windowed place, to restore in the next run.
    WindowPlace place() const;
    /// How swap() paces: "adaptive vsync", "vsync" or "a sleep to 60 Hz".
    std::string pacing() const;
    /// Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    SdlWindow() = default;
    void refreshSize();
    /// The live place when the window is neither full screen nor minimised.
    bool windowedPlace(WindowPlace& p) const;
    void rememberWindowedPlace();
    void paceFrame();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<GlRenderer> renderer_;
    int width_ = 0, height_ = 0;           // drawable pixels
    int pointsW_ = 0, pointsH_ = 0;        // window points
    TouchInput touch_;
    bool fullscreen_ = false;
    WindowPlace windowed_;  // the last place while not full screen
    enum class Pacing { Adaptive, Vsync, Sleep } pacing_ = Pacing::Vsync;
    double period_ = 1.0 / 60.0;  // the display's refresh, seconds
    bool sleepCap_ = false;       // sleeping to the period: no vsync, or one that does not wait
    int measured_ = 0;            // swaps timed so far to tell whether vsync waits
    double measuredSum_ = 0, lastSwap_ = 0, deadline_ = 0;
};

}  // namespace backend
