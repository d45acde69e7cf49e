/*
 * Keeps the window's place in the stored settings, saves the last drawn frame as a PNG, and shows
 * a timed line of text over the game. The first two are free functions that hold no state of their
 * own. The notice does: show builds its objects on first use and sets a deadline, and update hides
 * them once that deadline has passed.
 */
#include "app/Desktop.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "backend/gl/Png.h"
#include "backend/sdl/DesktopFolders.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace fw {

backend::WindowPlace storedWindowPlace(const eng::StoredSettings& s) {
    backend::WindowPlace p;
    // Width and height count only as a pair; without both, the default place is returned and any
    // stored position or full-screen flag is ignored.
    if (!s.hasKey("WINDOW_W") || !s.hasKey("WINDOW_H")) return p;
    p.w = s.getInt("WINDOW_W");
    p.h = s.getInt("WINDOW_H");
    // A size the window could never have had is no size.
    if (p.w < 16 || p.h < 16 || p.w > 16384 || p.h > 16384) return {};
    // x and y are read even when a key is absent, so they mean something only if hasPosition is
    // true.
    p.hasPosition = s.hasKey("WINDOW_X") && s.hasKey("WINDOW_Y");
    p.x = s.getInt("WINDOW_X");
    p.y = s.getInt("WINDOW_Y");
    p.fullscreen = s.getInt("WINDOW_FULLSCREEN") == 1;
    return p;
}

void storeWindowPlace(eng::StoredSettings& s, const backend::WindowPlace& p) {
    // An empty size writes nothing, so the place stored earlier survives.
    if (p.w <= 0 || p.h <= 0) return;
    s.setInt("WINDOW_W", p.w);
    s.setInt("WINDOW_H", p.h);
    if (p.hasPosition) {
        s.setInt("WINDOW_X", p.x);
        s.setInt("WINDOW_Y", p.y);
    }
    s.setInt("WINDOW_FULLSCREEN", p.fullscreen ? 1 : 0);
}

std::string saveScreenshot(backend::Renderer& r, std::string* error) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!r.readPixels(px, w, h)) {
        if (error) *error = "could not read the frame back";
        return "";
    }
    std::string dir = backend::picturesFolder(error);
    if (dir.empty()) return "";
    std::string path = backend::reserveShotFile(dir, "fireworks", std::time(nullptr), error);
    if (path.empty()) return "";
    if (!backend::writePng(path, w, h, px, error)) {
        std::remove(path.c_str());  // the name was reserved empty; leave nothing half-made
        return "";
    }
    return path;
}

void ScreenNotice::show(eng::World& w, const std::string& text) {
    // Later calls skip this block and change only the text, the visibility and the deadline.
    if (!text_) {
        eng::SceneObject* root = w.createObject("DesktopNotice");
        auto* rt = root->addComponent<eng::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        auto* canvas = root->addComponent<eng::Canvas>();
        canvas->sortingOrder = 32100;  // above the game and the host's overlay
        auto* scaler = root->addComponent<eng::CanvasScaler>();
        scaler->uiScaleMode = eng::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1280, 720};
        scaler->matchWidthOrHeight = 1;
        eng::SceneObject* strip = w.createObject("DesktopNoticeStrip", root);
        auto* sr = strip->addComponent<eng::RectTransform>();
        sr->anchorMin = {0, 0};
        sr->anchorMax = {1, 0};
        sr->pivot = {0.5f, 0};
        sr->sizeDelta = {0, 44};
        sr->setAnchoredPosition({0, 0});
        auto* back = strip->addComponent<eng::Image>();
        back->color = {0, 0, 0, 0.6f};
        back->raycastTarget = false;
        eng::SceneObject* label = w.createObject("DesktopNoticeText", strip);
        auto* lr = label->addComponent<eng::RectTransform>();
        lr->anchorMin = {0, 0};
        lr->anchorMax = {1, 1};
        // Stretched over the strip but 24 units narrower, so long text starts clear of the edges.
        lr->sizeDelta = {-24, 0};
        auto* t = label->addComponent<eng::Text>();
        t->fontSize = 22;
        t->color = {1, 1, 1, 1};
        t->alignment = eng::TextAnchor::MiddleCenter;
        t->horizontalOverflow = eng::HorizontalWrapMode::Overflow;
        t->raycastTarget = false;
        root_ = root;
        text_ = t;
    }
    text_->text = text;
    text_->setVerticesDirty();
    root_->setActive(true);
    // Unscaled time keeps the four seconds real when the game is slowed or paused. Calling show
    // again restarts them: shown at 10.0 and again at 12.0, the line goes at 16.0.
    until_ = w.clock().unscaledTime + 4.0;
}

void ScreenNotice::update(eng::World& w) {
    // root_ is empty until the first show, so earlier calls do nothing.
    if (root_ && root_->activeSelf() && w.clock().unscaledTime >= until_) root_->setActive(false);
}

}  // namespace fw
