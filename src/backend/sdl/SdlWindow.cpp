#include "backend/sdl/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>

#include "backend/gl/GlRenderer.h"

namespace backend {
namespace {

/// The engine's name of a key, or "" for keys the engine does not name.
std::string keyName(SDL_Keycode k) {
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
        default: return "";
    }
}

int buttonIndex(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

bool SdlWindow::displayAvailable() {
    auto set = [](const char* v) { return v && *v; };
    if (!set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY")) && !set(std::getenv("SDL_VIDEODRIVER")))
        return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& title, int w, int h, std::string* error) {
    // Touches stay touches: the input layer reads fingers itself, a synthetic click would
    // count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video init failed: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> win(new SdlWindow());  // from here the destructor cleans up
    // A plain back buffer: multisampling and the render scale are the renderer's, set
    // by the quality preset, so a software rasteriser need not pay for them.
    {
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
        win->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (win->window_) win->context_ = SDL_GL_CreateContext(win->window_);
        if (!win->context_ && win->window_) SDL_DestroyWindow(win->window_), win->window_ = nullptr;
    }
    if (!win->window_) {
        if (error) *error = std::string("no window with an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(win->window_, SDL_GLContext(win->context_));
    SDL_GL_SetSwapInterval(1);
    win->refreshSize();
    win->renderer_ = GlRenderer::create(win->width_, win->height_, 0, error);
    if (!win->renderer_) return nullptr;
    return win;
}

void SdlWindow::setTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

SdlWindow::~SdlWindow() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, SDL_GLContext(context_));
        renderer_.reset();
        SDL_GL_DeleteContext(SDL_GLContext(context_));
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user also shuts SDL's own services (its D-Bus connection) down.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Renderer& SdlWindow::renderer() { return *renderer_; }

void SdlWindow::swap() { SDL_GL_SwapWindow(window_); }

void SdlWindow::refreshSize() {
    SDL_GetWindowSize(window_, &pointsW_, &pointsH_);
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
}

void SdlWindow::pollEvents(eng::InputState& in) {
    // Window points to drawable pixels, and top-left origin to bottom-left.
    auto toPixels = [this](int x, int y) {
        float sx = pointsW_ > 0 ? float(width_) / float(pointsW_) : 1.0f;
        float sy = pointsH_ > 0 ? float(height_) / float(pointsH_) : 1.0f;
        return eng::Vec2{float(x) * sx, float(height_) - float(y + 1) * sy};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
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
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                in.setMousePosition(toPixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                in.setMousePosition(toPixels(e.button.x, e.button.y));
                int b = buttonIndex(e.button.button);
                if (b >= 0) in.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                float dy = e.wheel.preciseY;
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
    in.setScreenSize(width_, height_);
    touch_.emit(in);
}

}  // namespace backend
