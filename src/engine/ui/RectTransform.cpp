// Rectangles from anchors and offsets, and the pointer hit test over all elements.
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/scene/World.h"

namespace eng {

namespace {

RectTransform* parentElement(const RectTransform& r) {
    for (Transform* t = r.transform().parent(); t; t = t->parent())
        if (auto* p = t->object().getComponent<RectTransform>()) return p;
    return nullptr;
}

/// Sibling indices from the root down: in depth-first order a later key is drawn later.
std::vector<int> hierarchyKey(Transform& t) {
    std::vector<int> key;
    for (Transform* p = &t; p; p = p->parent()) key.push_back(p->siblingIndex());
    return {key.rbegin(), key.rend()};
}

}  // namespace

ScreenRect RectTransform::screenRect() const {
    ScreenRect parent;
    if (const RectTransform* p = parentElement(*this)) {
        parent = p->screenRect();
    } else {
        const InputState& in = object().world().input();
        parent = {{0, 0}, {float(in.screenWidth()), float(in.screenHeight())}};
    }
    Vec2 size = parent.size();
    Vec2 lo{parent.min.x + size.x * anchorMin.x, parent.min.y + size.y * anchorMin.y};
    Vec2 hi{parent.min.x + size.x * anchorMax.x, parent.min.y + size.y * anchorMax.y};
    return {lo + offsetMin, hi + offsetMax};
}

RectTransform* RectTransform::hitTest(World& w, Vec2 p) {
    RectTransform* best = nullptr;
    std::vector<int> bestKey;
    for (Component* c : w.componentsOfType(kTypeName)) {
        auto* r = static_cast<RectTransform*>(c);
        SceneObject& o = r->object();
        if (o.isTemplate() || !o.activeInHierarchy() || !r->pointerTarget || !r->containsScreenPoint(p)) continue;
        std::vector<int> key = hierarchyKey(o.transform());
        if (!best || bestKey < key) {
            best = r;
            bestKey = std::move(key);
        }
    }
    return best;
}

}  // namespace eng
