// The browser's window: the page's canvas "#canvas" with a WebGL 2 context, its
// renderer, and the page's events turned into eng::InputState, behind the same calls
// as the desktop's SdlWindow (see backend/Window.h).
//
// The canvas fills the page in CSS pixels; its drawing buffer is that size times the
// device pixel ratio, checked every frame, so resizes, orientation changes and zoom
// are followed. Events arrive between frames from the html5 callbacks and are queued;
// pollEvents() hands them to the input once per frame, in order. Touches are real
// fingers; the mouse becomes emulated fingers as on the desktop (TouchEmulation), and
// keys carry the desktop's names. Losing focus or hiding the tab reports focus lost and
// cancels every finger.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "backend/gl/Renderer.h"
#include "backend/sdl/SdlWindow.h"  // WindowPlace, the desktop's own record
#include "backend/sdl/TouchEmulation.h"
#include "backend/sdl/TouchTracker.h"
#include "engine/input/InputState.h"
#include "engine/math/Vec.h"

namespace backend {

class GlRenderer;

class WebWindow {
public:
    /// The canvas with a WebGL 2 context; nullptr and `error` when the browser has none.
    /// The size and the place are the page's: `w`, `h` and `saved` are not used.
    static std::unique_ptr<WebWindow> create(const std::string& title, int w, int h, std::string* error,
                                             const WindowPlace* saved = nullptr);
    /// A page always has its canvas.
    static bool displayAvailable() { return true; }
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    Renderer& renderer();
    /// Makes the frame opaque; the browser shows it when the frame's callback returns.
    void swap();
    void pollEvents(eng::InputState& in);
    void setTitle(const std::string& title);
    /// The browser's full screen for the canvas's page, on or off. The browser allows it
    /// only shortly after the player's key or tap, which is when the game asks.
    void setFullscreen(bool on);
    bool fullscreen() const;
    /// A page has no window place of its own to keep.
    WindowPlace place() const { return {}; }
    /// The browser paces the frames to the display.
    std::string pacing() const { return "frames paced by the browser"; }
    /// Drawing buffer size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

    /// One page event, in CSS pixels from the canvas's top-left corner.
    struct Event {
        enum Kind { MouseMove, MouseDown, MouseUp, Wheel, FingerDown, FingerMove, FingerUp, FingerCancel, Key, Blur };
        Kind kind = Blur;
        float x = 0, y = 0;
        int id = 0;          // mouse button, finger identifier
        float amount = 0;    // wheel notches, positive away from the user
        bool down = false;   // keys
        std::string key;     // the engine's key name
    };
    /// Queues an event for the next pollEvents (the page's callbacks call it).
    void post(const Event& e) { queue_.push_back(e); }

private:
    WebWindow() = default;
    void refreshSize();
    void handle(const Event& e, eng::InputState& in);
    eng::Vec2 toPixels(float x, float y) const;

    int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    std::unique_ptr<GlRenderer> renderer_;
    int width_ = 0, height_ = 0;  // drawing buffer pixels
    double cssW_ = 0, cssH_ = 0;  // canvas CSS pixels
    std::vector<Event> queue_;
    TouchTracker fingers_;
    TouchEmulation emulation_{fingers_};
};

}  // namespace backend
