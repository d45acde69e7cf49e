// An axis-aligned screen rectangle in pixels, origin bottom-left: what a UI
// element covers.
#pragma once
#include "engine/math/Vec.h"

namespace eng {

struct ScreenRect {
    Vec2 min, max;
    /// Middle point, where a scripted click on the element lands.
    Vec2 center() const { return (min + max) * 0.5f; }
    /// Width and height.
    Vec2 size() const { return max - min; }
    /// Edges count as inside.
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace eng
