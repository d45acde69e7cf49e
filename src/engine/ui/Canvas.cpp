// Canvas order and scale, scaler factors and group chains.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"

namespace eng {

namespace {
Canvas* enabledCanvas(const SceneObject& o) {
    Canvas* c = o.getComponent<Canvas>();
    return c && c->enabled() ? c : nullptr;
}
const SceneObject* parentObject(const SceneObject& o) {
    Transform* p = o.transform().parent();
    return p ? &p->object() : nullptr;
}
}  // namespace

// A disabled canvas is skipped, so the objects below it belong to the next enabled one further up.
Canvas* Canvas::of(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = parentObject(*p))
        if (Canvas* c = enabledCanvas(*p)) return c;
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    const SceneObject* p = parentObject(object());
    return !p || !of(*p);
}

Canvas* Canvas::rootCanvas() const {
    // Each enabled canvas found on the way up replaces the last, so the outermost wins; with none
    // above, this one is returned even when disabled.
    Canvas* root = const_cast<Canvas*>(this);
    for (const SceneObject* p = parentObject(object()); p; p = parentObject(*p))
        if (Canvas* c = enabledCanvas(*p)) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    Canvas* root = rootCanvas();
    // Only the root's scaler counts; one on a nested canvas has no effect here.
    auto* s = root->getComponent<CanvasScaler>();
    if (!s || !s->enabled()) return 1;
    const InputState& in = object().world().input();
    return s->computeScaleFactor({float(in.screenWidth()), float(in.screenHeight())});
}

int Canvas::effectiveSortingOrder() const {
    if (overrideSorting || isRootCanvas()) return sortingOrder;
    const SceneObject* p = parentObject(object());
    // `of` cannot give null here, because isRootCanvas() has just found an enabled canvas above.
    // The recursion ends at the first canvas that overrides sorting or is the root.
    return of(*p)->effectiveSortingOrder();
}

float CanvasScaler::computeScaleFactor(Vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    Memo& m = memo_;
    // scaleFactor is not compared because compute() never reads it, and the constant mode has
    // already returned. A setting newly read by compute() must be added to this test, or stale
    // answers come back.
    if (m.screen == screen && m.reference == referenceResolution && m.mode == uiScaleMode &&
        m.match == screenMatchMode && m.matchWidthOrHeight == matchWidthOrHeight)
        return m.result;
    m = {screen, referenceResolution, uiScaleMode, screenMatchMode, scaleFactor, matchWidthOrHeight, 1};
    m.result = compute(screen);
    return m.result;
}

float CanvasScaler::compute(Vec2 screen) const {
    // Keeps zero sizes out of the divisions and the logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // A 1600x600 screen over an 800x600 reference gives sx 2 and sy 1: Expand takes 1, Shrink 2,
    // and a half match about 1.41.
    float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending in log space keeps a half match fair to both axes.
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, std::log2(sx) * (1 - m) + std::log2(sy) * m);
}

namespace {
template <class F>
void forGroups(const SceneObject& o, F&& f) {
    for (const SceneObject* p = &o; p; p = parentObject(*p)) {
        for (CanvasGroup* g : p->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // The group is visited before its ignoreParentGroups is read, so a group that cuts the
            // chain still counts itself.
            if (!f(*g) || g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

float CanvasGroup::effectiveAlpha(const SceneObject& o) {
    float a = 1;
    forGroups(o, [&](CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::allowsInteraction(const SceneObject& o) {
    bool ok = true;
    // The assignment is intended: its value is both kept as the answer and returned, which ends
    // the walk at the first group that refuses.
    forGroups(o, [&](CanvasGroup& g) { return ok = g.interactable; });
    return ok;
}

bool CanvasGroup::allowsRaycast(const SceneObject& o) {
    bool ok = true;
    forGroups(o, [&](CanvasGroup& g) { return ok = g.blocksRaycasts; });
    return ok;
}

}  // namespace eng
