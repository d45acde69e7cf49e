// The window's desktop conventions: the place it keeps between runs (in the stored
// settings), the screenshot key's file in the pictures folder, and a short line at the
// bottom of the screen that says what a desktop key did.
#pragma once
#include <string>

#include "backend/gl/Renderer.h"
#include "backend/sdl/SdlWindow.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/Ref.h"

namespace eng {
class SceneObject;
class Text;
class World;
}  // namespace eng

namespace fw {

/// The place stored as "WINDOW_X", "WINDOW_Y", "WINDOW_W", "WINDOW_H" (window points) and
/// "WINDOW_FULLSCREEN" (1: full screen); no size when none is stored.
backend::WindowPlace storedWindowPlace(const eng::StoredSettings& s);
void storeWindowPlace(eng::StoredSettings& s, const backend::WindowPlace& p);

/// Reads the frame `r` last drew back and writes it as a new PNG in the player's pictures
/// folder; the file's path, or "" and `error`.
std::string saveScreenshot(backend::Renderer& r, std::string* error);

/// One line of text at the bottom of the screen for a few seconds of real time.
class ScreenNotice {
public:
    void show(eng::World& w, const std::string& text);
    /// Hides the line once its time is up; call every frame.
    void update(eng::World& w);

private:
    eng::Ref<eng::SceneObject> root_;
    eng::Ref<eng::Text> text_;
    double until_ = 0;
};

}  // namespace fw
