// Small builders for UI tests: a screen canvas with a raycaster, and elements in it.
#pragma once
#include <string>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

/// A root canvas that takes the pointer; with `reference` set it scales from that resolution.
inline eng::SceneObject* canvas(eng::World& w, const std::string& name, int sortingOrder = 0,
                                eng::Vec2 reference = {0, 0}, float match = 0) {
    eng::SceneObject* o = w.createObject(name);
    o->addComponent<eng::RectTransform>();
    o->addComponent<eng::Canvas>()->sortingOrder = sortingOrder;
    if (reference.x > 0) {
        auto* s = o->addComponent<eng::CanvasScaler>();
        s->uiScaleMode = eng::ScaleMode::ScaleWithScreenSize;
        s->referenceResolution = reference;
        s->matchWidthOrHeight = match;
    }
    o->addComponent<eng::GraphicRaycaster>();
    return o;
}

/// A UI element under `parent` with anchors at `anchor`, the given size and anchored position.
inline eng::RectTransform* element(eng::World& w, const std::string& name, eng::SceneObject* parent, eng::Vec2 size,
                                   eng::Vec2 pos = {0, 0}, eng::Vec2 anchor = {0.5f, 0.5f}) {
    auto* r = w.createObject(name, parent)->addComponent<eng::RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->sizeDelta = size;
    r->setAnchoredPosition(pos);
    return r;
}

/// An element with an image (plain colour unless a sprite is named).
inline eng::Image* image(eng::World& w, const std::string& name, eng::SceneObject* parent, eng::Vec2 size,
                         eng::Vec2 pos = {0, 0}, eng::Vec2 anchor = {0.5f, 0.5f}) {
    eng::RectTransform* r = element(w, name, parent, size, pos, anchor);
    return r->object().addComponent<eng::Image>();
}

}  // namespace uitest
