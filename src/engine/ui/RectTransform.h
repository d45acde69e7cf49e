// A UI element's place on the screen: a rectangle in pixels (origin bottom-left)
// anchored to its parent element's rectangle, or to the screen when no ancestor is a
// UI element. The anchors are fractions of the parent rectangle; the offsets are
// pixels added to the anchored corners. With both anchors at (0.5, 0.5) and offsets
// (-50, -20) and (50, 20) the element is a 100 x 40 box at the parent's centre; with
// anchors (0, 0) and (1, 1) and zero offsets it fills the parent.
//
// The event system tests these rectangles before any 3D ray cast; among the elements
// under the pointer the latest in the hierarchy (drawn last, so on top) is hit.
// No canvas scaling yet: one unit is one screen pixel.
#pragma once
#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/ui/ScreenRect.h"

namespace eng {

class World;

class RectTransform : public Component {
    ENG_COMPONENT(RectTransform, "RectTransform")
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{-50, -50};
    Vec2 offsetMax{50, 50};
    /// False lets the pointer pass through to what lies below (a backdrop, a label).
    bool pointerTarget = true;

    template <class V>
    void fields(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("offsetMin", offsetMin);
        v("offsetMax", offsetMax);
        v("pointerTarget", pointerTarget);
    }

    /// The rectangle on screen now, from the parent chain and the world's screen size.
    ScreenRect screenRect() const;
    /// Whether the screen pixel `p` lies on this element.
    bool containsScreenPoint(Vec2 p) const { return screenRect().contains(p); }

    /// The topmost active pointer-target element under `p`, or nullptr.
    static RectTransform* hitTest(World& w, Vec2 p);
};

}  // namespace eng
