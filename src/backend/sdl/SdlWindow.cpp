/*
 * Opens an SDL window with a GL context and renderer, translates SDL events into engine input and
 * paces the swaps. create builds video subsystem, window, context and renderer in that order, and
 * the destructor takes them down in reverse. Sizes are held both in window points and in drawable
 * pixels; refreshSize updates the two together and pollEvents uses their ratio to convert mouse
 * positions. The windowed place is remembered before going full screen, so that it can be restored
 * afterwards and reported meanwhile. After each swap paceFrame measures whether the driver really
 * waits and, if not, takes over with sleeps.
 */
#include "backend/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "backend/gl/GlRenderer.h"

namespace backend {
namespace {

/// The engine's name of a key, or "" for keys the engine does not name.
std::string keyName(SDL_Keycode k) {
    // SDL's letter, digit and F1 to F12 codes each run without gaps, so an offset from the first
    // gives the name. Letter codes are those of the lower case, hence the rebasing to 'A'.
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, char('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, char('0' + (k - SDLK_0)));
    if (k >= SDLK_F1 && k <= SDLK_F12) return "F" + std::to_string(1 + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return "Escape";
        case SDLK_LSHIFT: return "LeftShift";
        case SDLK_RSHIFT: return "RightShift";
        case SDLK_LCTRL: return "LeftControl";
        case SDLK_SPACE: return "Space";
        case SDLK_RETURN: return "Return";
        case SDLK_TAB: return "Tab";
        case SDLK_BACKSPACE: return "Backspace";
        case SDLK_UP: return "Up";
        case SDLK_DOWN: return "Down";
        case SDLK_LEFT: return "Left";
        case SDLK_RIGHT: return "Right";
        case SDLK_LALT: return "LeftAlt";
        case SDLK_RALT: return "RightAlt";
        default: return "";
    }
}

// SDL numbers the middle button 2 and the right one 3, so the order changes here. Extra buttons
// give -1, which the caller drops.
int buttonIndex(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// A steady clock, so that a change of the system time cannot upset the pacing; only differences
// between two readings mean anything.
double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::vector<ScreenRect> displays() {
    std::vector<ScreenRect> out;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

/// The display's refresh period, or 1/60 s when it does not say.
double refreshPeriod(SDL_Window* w) {
    SDL_DisplayMode m;
    int d = SDL_GetWindowDisplayIndex(w);
    // SDL reports a rate of 0 when it is unspecified; the range check catches that and implausible
    // rates before the division.
    if (d >= 0 && SDL_GetCurrentDisplayMode(d, &m) == 0 && m.refresh_rate >= 20 && m.refresh_rate <= 1000)
        return 1.0 / m.refresh_rate;
    return 1.0 / 60.0;
}

}  // namespace

bool placeOnDisplays(const WindowPlace& p, const std::vector<ScreenRect>& screens) {
    if (p.w <= 0 || p.h <= 0) return false;
    // The grip shrinks with a small window, so a window narrower than 64 points can still pass by
    // lying fully on a display.
    int gripW = std::min(p.w, 64), gripH = std::min(p.h, 32);
    for (const ScreenRect& d : screens) {
        // Overlap in x, negative when the two are apart. A window 800 wide at x -700 overlaps a
        // display starting at 0 by 100 and passes; at -750 only 50 are left and it fails. Each
        // display is tested alone, so strips on two of them do not add up.
        int ix = std::min(p.x + p.w, d.x + d.w) - std::max(p.x, d.x);
        int iy = std::min(p.y + gripH, d.y + d.h) - std::max(p.y, d.y);
        if (ix >= gripW && iy >= gripH) return true;
    }
    return false;
}

bool SdlWindow::displayAvailable() {
    auto set = [](const char* v) { return v && *v; };
    // Checked before SDL is started at all; a variable set to an empty string counts as unset.
    if (!set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY")) && !set(std::getenv("SDL_VIDEODRIVER")))
        return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Undoes only this trial start: SDL counts subsystem starts, and create makes its own.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& title, int w, int h, std::string* error,
                                             const WindowPlace* saved) {
    // Touches stay touches: the input layer reads fingers itself, a synthetic click would
    // count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video init failed: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> win(new SdlWindow());  // from here the destructor cleans up
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // A saved size below 16 points, including the 0 of an unknown size, is ignored along with its
    // position, and the caller's w and h stand.
    if (saved && saved->w >= 16 && saved->h >= 16) {
        // A size saved on a larger display than any of today's is cut to the largest.
        std::vector<ScreenRect> screens = displays();
        int maxW = 0, maxH = 0;
        for (const ScreenRect& d : screens) maxW = std::max(maxW, d.w), maxH = std::max(maxH, d.h);
        w = maxW > 0 ? std::min(saved->w, maxW) : saved->w;
        h = maxH > 0 ? std::min(saved->h, maxH) : saved->h;
        WindowPlace p = *saved;
        p.w = w, p.h = h;
        // Tested with the size already cut, since that is the size the window will have.
        if (p.hasPosition && placeOnDisplays(p, screens)) x = p.x, y = p.y;
    }
    // A plain back buffer: multisampling and the render scale are the renderer's, set
    // by the quality preset, so a software rasteriser need not pay for them.
    {
        // The GL attributes must be set before SDL_CreateWindow, which picks the window's pixel
        // format from them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        win->window_ = SDL_CreateWindow(title.c_str(), x, y, w, h,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (win->window_) win->context_ = SDL_GL_CreateContext(win->window_);
        // A window without a context is destroyed at once, so the single test below covers both
        // failures.
        if (!win->context_ && win->window_) SDL_DestroyWindow(win->window_), win->window_ = nullptr;
    }
    if (!win->window_) {
        if (error) *error = std::string("no window with an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(win->window_, SDL_GLContext(win->context_));
    // Adaptive vsync lets a late frame through at once instead of waiting a whole refresh.
    if (SDL_GL_SetSwapInterval(-1) == 0)
        win->pacing_ = Pacing::Adaptive;
    else if (SDL_GL_SetSwapInterval(1) == 0)
        win->pacing_ = Pacing::Vsync;
    else
        win->pacing_ = Pacing::Sleep, win->sleepCap_ = true;
    win->period_ = refreshPeriod(win->window_);
    // Needed before the renderer is made, which takes the drawable size: on a HiDPI screen that is
    // larger than the w x h asked for.
    win->refreshSize();
    win->renderer_ = GlRenderer::create(win->width_, win->height_, 0, error);
    if (!win->renderer_) return nullptr;
    // Gives place() something to return should the window later be minimised, when its live place
    // is not read.
    win->rememberWindowedPlace();
    if (saved && saved->fullscreen) win->setFullscreen(true);
    return win;
}

bool SdlWindow::windowedPlace(WindowPlace& p) const {
    // Returns before touching p, so a caller's earlier values survive; place() relies on this.
    if (fullscreen_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED))) return false;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &p.w, &p.h);
    p.hasPosition = true;
    return true;
}

void SdlWindow::rememberWindowedPlace() { windowedPlace(windowed_); }

WindowPlace SdlWindow::place() const {
    // Starts from the remembered place and overwrites it with the live one only when the window is
    // in a state to give it.
    WindowPlace p = windowed_;
    windowedPlace(p);
    p.fullscreen = fullscreen_;
    return p;
}

void SdlWindow::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    // Must come before the switch, after which SDL would report the full-screen size.
    if (on) rememberWindowedPlace();
    // On failure fullscreen_ keeps its old value and still matches the window.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    // Not every window manager (nor a bare X server) gives the old place back by itself.
    if (!on && windowed_.w > 0) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    // The renderer gets the new size right away instead of waiting for the resize event in the
    // next pollEvents.
    refreshSize();
    renderer_->resize(width_, height_);
}

std::string SdlWindow::pacing() const {
    // Adding 0.5 rounds to the nearest whole rate; plain truncation could turn 59.999 into 59.
    if (sleepCap_) return "a sleep to " + std::to_string(int(1.0 / period_ + 0.5)) + " Hz";
    return pacing_ == Pacing::Adaptive ? "adaptive vsync" : "vsync";
}

void SdlWindow::paceFrame() {
    double now = seconds();
    // A driver may accept a swap interval and still return from every swap at once; the
    // first half second tells, and then a sleep holds the display's rate.
    if (!sleepCap_ && lastSwap_ > 0 && measured_ < 30) {
        // The first swap has no predecessor, so lastSwap_ is still 0 and nothing is added for it.
        measuredSum_ += now - lastSwap_;
        // Judged once, on the mean of 30 intervals. At 60 Hz the period is 16.7 ms, so a mean
        // under 8.3 ms shows that swaps return without waiting. The sleep then stays on for the
        // life of the window.
        if (++measured_ == 30 && measuredSum_ / 30 < 0.5 * period_) sleepCap_ = true;
    }
    lastSwap_ = now;
    if (!sleepCap_) return;
    // Deadlines, not fixed naps, so the rate holds; a frame that ran late starts afresh.
    if (deadline_ < now - period_) deadline_ = now;
    // The deadline is at most one period behind now at this point, so the sum is never in the
    // past. With a 16 ms period, a deadline of 100 and now at 105, the next is 116 and the sleep
    // 11 ms.
    deadline_ += period_;
    std::this_thread::sleep_for(std::chrono::duration<double>(deadline_ - now));
    lastSwap_ = seconds();
}

void SdlWindow::setTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

SdlWindow::~SdlWindow() {
    if (context_) {
        // The renderer is released while its context still exists and is current, because GL calls
        // made during its destruction need one. Letting the member destruct by itself would come
        // too late, after the context is deleted.
        SDL_GL_MakeCurrent(window_, SDL_GLContext(context_));
        renderer_.reset();
        SDL_GL_DeleteContext(SDL_GLContext(context_));
    }
    if (window_) SDL_DestroyWindow(window_);
    // Balances the start in create, which makes the object only after that start succeeded; this
    // holds for a half-built window too.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user also shuts SDL's own services (its D-Bus connection) down.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Renderer& SdlWindow::renderer() { return *renderer_; }

void SdlWindow::swap() {
    SDL_GL_SwapWindow(window_);
    paceFrame();
}

void SdlWindow::refreshSize() {
    SDL_GetWindowSize(window_, &pointsW_, &pointsH_);
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
}

void SdlWindow::pollEvents(eng::InputState& in) {
    // Window points to drawable pixels, and top-left origin to bottom-left.
    auto toPixels = [this](int x, int y) {
        // Points and pixels differ on HiDPI screens; a size of 0 falls back to a scale of 1 rather
        // than dividing by it.
        float sx = pointsW_ > 0 ? float(width_) / float(pointsW_) : 1.0f;
        float sy = pointsH_ > 0 ? float(height_) / float(pointsH_) : 1.0f;
        // The + 1 puts the bottom row at 0. With 600 points over 1200 pixels, y 599 gives 1200 -
        // 600 * 2 = 0 and y 0 gives 1198.
        return eng::Vec2{float(x) * sx, float(height_) - float(y + 1) * sy};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // TouchInput sees each event first, and one it claims never reaches the mouse and key
        // handling below.
        if (touch_.handle(e, width_, height_, toPixels, in)) continue;
        switch (e.type) {
            case SDL_QUIT: in.requestQuit(); break;
            case SDL_APP_WILLENTERBACKGROUND: in.notifyFocusLost(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    in.requestQuit();
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    in.notifyFocusLost();
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    refreshSize();
                    renderer_->resize(width_, height_);
                } else if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                    // Another display may refresh at another rate, and both the sleep and the
                    // vsync test go by this period.
                    period_ = refreshPeriod(window_);
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                in.setMousePosition(toPixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // Set before the button, so that a press counts at its own position even if no
                // motion event came ahead of it.
                in.setMousePosition(toPixels(e.button.x, e.button.y));
                int b = buttonIndex(e.button.button);
                if (b >= 0) in.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                float dy = e.wheel.preciseY;
                // SDL reverses the values under a flipped direction, so negating them gives every
                // system the same sign.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                in.addScroll(dy);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                std::string name = keyName(e.key.keysym.sym);
                if (!name.empty()) in.key(name, e.type == SDL_KEYDOWN);
                break;
            }
            default: break;
        }
    }
    // Done on each call, not only after a resize, so the input has a screen size from the first
    // frame on.
    in.setScreenSize(width_, height_);
    // Runs last, once the whole queue has been passed through touch_.handle.
    touch_.emit(in);
}

}  // namespace backend
