#include "backend/web/WebWindow.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "backend/gl/GlApi.h"
#include "backend/gl/GlRenderer.h"

namespace backend {
namespace {

constexpr const char* kCanvas = "#canvas";
// The page's fingers, apart from the emulated ones (TouchEmulation::kDevice).
constexpr int64_t kTouchDevice = 1;

/// The engine's name of a key by its KeyboardEvent.code, or "" for keys the engine
/// does not name. Codes name the key's place, so the keyboard layout does not move keys.
std::string keyName(const std::string& c) {
    if (c.size() == 4 && c.starts_with("Key") && c[3] >= 'A' && c[3] <= 'Z') return c.substr(3);
    if (c.size() == 6 && c.starts_with("Digit")) return c.substr(5);
    if ((c.size() == 2 || c.size() == 3) && c[0] == 'F' && std::isdigit(static_cast<unsigned char>(c[1]))) {
        int n = std::atoi(c.c_str() + 1);
        // F12 stays the browser's (its tools); the game's F12 saves a file no one could see.
        return n >= 1 && n <= 11 ? c : "";
    }
    static const char* const names[][2] = {
        {"Escape", "Escape"},    {"ShiftLeft", "LeftShift"}, {"ShiftRight", "RightShift"}, {"ControlLeft", "LeftControl"},
        {"Space", "Space"},      {"Enter", "Return"},        {"NumpadEnter", "Return"},    {"Tab", "Tab"},
        {"Backspace", "Backspace"}, {"ArrowUp", "Up"},       {"ArrowDown", "Down"},        {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"}, {"AltLeft", "LeftAlt"}, {"AltRight", "RightAlt"}};
    for (const auto& n : names)
        if (c == n[0]) return n[1];
    return "";
}

WebWindow& win(void* user) { return *static_cast<WebWindow*>(user); }

WebWindow::Event blurEvent() {
    WebWindow::Event e;
    e.kind = WebWindow::Event::Blur;
    return e;
}

// The page lays the canvas at its top-left corner, so client coordinates are canvas ones.
EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebWindow::Event ev;
    ev.kind = type == EMSCRIPTEN_EVENT_MOUSEMOVE   ? WebWindow::Event::MouseMove
              : type == EMSCRIPTEN_EVENT_MOUSEDOWN ? WebWindow::Event::MouseDown
                                                   : WebWindow::Event::MouseUp;
    ev.x = float(e->clientX);
    ev.y = float(e->clientY);
    ev.id = e->button;
    win(user).post(ev);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;  // no text selection on a drag
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void* user) {
    // Pixels or lines to notches, positive away from the user as on the desktop.
    double perNotch = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
    WebWindow::Event ev;
    ev.kind = WebWindow::Event::Wheel;
    ev.x = float(e->mouse.clientX);
    ev.y = float(e->mouse.clientY);
    ev.amount = float(-e->deltaY / perNotch);
    if (ev.amount != 0) win(user).post(ev);
    return EM_TRUE;  // the page does not scroll
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebWindow::Event::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? WebWindow::Event::FingerDown
                                  : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? WebWindow::Event::FingerMove
                                  : type == EMSCRIPTEN_EVENT_TOUCHEND  ? WebWindow::Event::FingerUp
                                                                       : WebWindow::Event::FingerCancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        WebWindow::Event ev;
        ev.kind = kind;
        ev.x = float(t.clientX);
        ev.y = float(t.clientY);
        ev.id = int(t.identifier);
        win(user).post(ev);
    }
    return EM_TRUE;  // no mouse events made from touches, no page scroll or zoom
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    std::string name = keyName(e->code);
    if (name.empty()) return EM_FALSE;
    if (!e->repeat) {
        WebWindow::Event ev;
        ev.kind = WebWindow::Event::Key;
        ev.key = name;
        ev.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        win(user).post(ev);
    }
    // The browser keeps its function keys (reload, full screen, tools); the others
    // would scroll the page or move the focus.
    return name[0] != 'F' || name.size() == 1;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
    win(user).post(blurEvent());
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    if (e->hidden) win(user).post(blurEvent());
    return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebWindow> WebWindow::create(const std::string& title, int, int, std::string* error,
                                             const WindowPlace*) {
    std::unique_ptr<WebWindow> w(new WebWindow());
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    // RGBA like the renderer's own targets, which WebGL 2 resolves into it only when the
    // formats match; swap() makes every pixel opaque before the page composites it.
    a.alpha = EM_TRUE;
    a.premultipliedAlpha = EM_TRUE;
    a.depth = EM_TRUE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;  // multisampling is the renderer's, by the quality preset
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.enableExtensionsByDefault = EM_TRUE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &a);
    if (ctx <= 0) {
        if (error) *error = "this browser gives no WebGL 2 context";
        return nullptr;
    }
    w->context_ = int(ctx);
    emscripten_webgl_make_context_current(ctx);
    w->refreshSize();
    w->renderer_ = GlRenderer::create(w->width_, w->height_, 0, error);
    if (!w->renderer_) return nullptr;
    w->setTitle(title);

    void* u = w.get();
    emscripten_set_mousedown_callback(kCanvas, u, EM_TRUE, onMouse);
    // Moves and releases outside the canvas still belong to a drag that began on it.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(kCanvas, u, EM_TRUE, onWheel);
    emscripten_set_touchstart_callback(kCanvas, u, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, u, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, u, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, u, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_TRUE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, EM_TRUE, onBlur);
    emscripten_set_visibilitychange_callback(u, EM_TRUE, onVisibility);
    return w;
}

WebWindow::~WebWindow() {
    emscripten_html5_remove_all_event_listeners();
    if (context_ > 0) {
        emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
        renderer_.reset();
        emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
    }
}

Renderer& WebWindow::renderer() { return *renderer_; }

void WebWindow::swap() {
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

void WebWindow::setTitle(const std::string& title) { emscripten_set_window_title(title.c_str()); }

bool WebWindow::fullscreen() const {
    EmscriptenFullscreenChangeEvent s;
    return emscripten_get_fullscreen_status(&s) == EMSCRIPTEN_RESULT_SUCCESS && s.isFullscreen;
}

void WebWindow::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    if (!on) {
        emscripten_exit_fullscreen();
        return;
    }
    // The whole page, so the covers over the canvas stay on top; the canvas keeps
    // filling it and the next frame takes the new size.
    EmscriptenFullscreenStrategy s{};
    s.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_DEFAULT;
    s.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
    s.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
    emscripten_request_fullscreen_strategy("body", EM_TRUE, &s);
}

void WebWindow::refreshSize() {
    emscripten_get_element_css_size(kCanvas, &cssW_, &cssH_);
    double ratio = emscripten_get_device_pixel_ratio();
    int w = std::max(1, int(std::lround(cssW_ * ratio))), h = std::max(1, int(std::lround(cssH_ * ratio)));
    if (w == width_ && h == height_) return;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    width_ = w;
    height_ = h;
    if (renderer_) renderer_->resize(w, h);
}

eng::Vec2 WebWindow::toPixels(float x, float y) const {
    float sx = cssW_ > 0 ? float(width_ / cssW_) : 1.0f, sy = cssH_ > 0 ? float(height_ / cssH_) : 1.0f;
    return eng::Vec2{x * sx, float(height_) - y * sy};
}

void WebWindow::handle(const Event& e, eng::InputState& in) {
    eng::Vec2 p = toPixels(e.x, e.y);
    switch (e.kind) {
        case Event::MouseMove:
            emulation_.mouseMove(p);
            in.setMousePosition(p);
            break;
        case Event::MouseDown:
        case Event::MouseUp: {
            // The page numbers buttons left 0, middle 1, right 2.
            bool down = e.kind == Event::MouseDown;
            int emulated = e.id == 0 ? 0 : e.id == 2 ? 1 : -1;
            int engine = e.id == 0 ? 0 : e.id == 2 ? 1 : e.id == 1 ? 2 : -1;
            in.setMousePosition(p);
            if (emulated >= 0 && emulation_.mouseButton(emulated, down, p)) break;
            if (engine >= 0) in.mouseButton(engine, down);
            break;
        }
        case Event::Wheel:
            if (!emulation_.wheel(e.amount)) in.addScroll(e.amount);
            break;
        case Event::FingerDown: fingers_.fingerDown(FingerKey{kTouchDevice, e.id}, p); break;
        case Event::FingerMove: fingers_.fingerMove(FingerKey{kTouchDevice, e.id}, p); break;
        case Event::FingerUp: fingers_.fingerUp(FingerKey{kTouchDevice, e.id}, p); break;
        case Event::FingerCancel: fingers_.cancelAll(); break;
        case Event::Key: in.key(e.key, e.down); break;
        case Event::Blur:
            // Lifts that happen while the page is hidden never arrive.
            in.notifyFocusLost();
            fingers_.cancelAll();
            emulation_.cancel();
            break;
    }
}

void WebWindow::pollEvents(eng::InputState& in) {
    refreshSize();
    emulation_.setScreenSize(width_, height_);
    std::vector<Event> events;
    events.swap(queue_);
    for (const Event& e : events) handle(e, in);
    in.setScreenSize(width_, height_);
    emulation_.frame();
    fingers_.emit(in);
}

}  // namespace backend
