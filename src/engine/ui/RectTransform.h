// A UI element's rectangle, placed in its parent element's rectangle by anchors.
//
// The anchors are fractions of the parent rectangle (0,0 bottom-left, 1,1 top-right);
// the element's size is the anchor span plus `sizeDelta`, and its pivot sits at
// `anchoredPosition` from the point the pivot picks between the anchors. With both
// anchors at (0.5, 0.5), size delta (100, 40) and anchored position (0, 0), the
// element is a 100 x 40 box at the parent's centre; with anchors (0, 0) and (1, 1)
// and size delta (0, 0) it fills the parent.
//
// Units are canvas units: a root canvas (Canvas.h) is the screen divided by its scale
// factor, and its transform carries that factor, so world coordinates of every UI
// element are screen pixels, origin bottom-left. The element writes its pivot into
// its Transform's local position whenever it is asked for its rectangle; when other
// code moved the Transform since (Transform::setParent keeping the world position,
// setPosition), the Transform wins and the anchored position is recomputed from it.
// An element whose parent is not a UI element is placed in the screen rectangle.
#pragma once
#include <array>

#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/ui/ScreenRect.h"

namespace eng {

class World;
class Transform;

/// A rectangle in some local frame: position of the bottom-left corner and size.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    /// Strictly inside on both axes is not asked here: edges count as inside.
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const UiRect&) const = default;
};

/// An axis-aligned box in 3D (bounds of corners in some frame).
struct UiBounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left, Right, Bottom, Top };

class RectTransform : public Component {
    ENG_COMPONENT(RectTransform, "RectTransform")
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// The pivot as a fraction of the element's own rectangle: (0,0) bottom-left.
    Vec2 pivot{0.5f, 0.5f};
    /// Size minus the anchor span, in the parent's units.
    Vec2 sizeDelta{100, 100};

    template <class V>
    void fields(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("anchoredPosition", anchoredPos_);
        v("sizeDelta", sizeDelta);
    }

    /// The pivot's offset from the anchor reference point, in the parent's units.
    Vec2 anchoredPosition() const;
    /// Moves the pivot to `p` from the anchor reference point; the Transform follows at once.
    void setAnchoredPosition(Vec2 p);
    /// Bottom-left corner relative to the bottom-left anchor.
    Vec2 offsetMin() const { return anchoredPosition() - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
    /// Top-right corner relative to the top-right anchor.
    Vec2 offsetMax() const {
        return anchoredPosition() + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
    }
    /// Moves the bottom-left corner, keeping the top-right one.
    void setOffsetMin(Vec2 o);
    /// Moves the top-right corner, keeping the bottom-left one.
    void setOffsetMax(Vec2 o);
    /// Sets the width or height to `size` units, keeping the anchors (the size delta changes).
    void setSizeWithCurrentAnchors(RectAxis axis, float size);
    /// Anchors to one parent edge at `inset` units from it with the given size (what layouts do).
    void setInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);

    /// The rectangle in the element's own frame (the pivot at 0,0), in its units.
    UiRect rect() const;
    /// Corners in world coordinates (screen pixels): bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> worldCorners() const;
    /// Corners in the element's own frame, in the same order.
    std::array<Vec3, 4> localCorners() const;
    /// The axis-aligned screen box of the world corners, in pixels.
    ScreenRect screenRect() const;
    /// Whether the screen pixel `p` lies on this element (edges inside).
    bool containsScreenPoint(Vec2 p) const { return screenRect().contains(p); }

    /// Axis-aligned box of `child`'s corners in the local frame of `relativeTo`.
    static UiBounds boundsRelativeTo(const Transform& relativeTo, const RectTransform& child);
    /// Re-parents, syncing first so the kept world position is the one on screen now.
    void setParent(Transform* parent, bool worldPositionStays = true);

    /// The parent UI element, or nullptr when the parent is not one (or there is none).
    RectTransform* parentRect() const;
    /// Writes the pivot into the Transform from the parent's current rectangle (parents first).
    void syncChain() const;
    /// Writes this element's pivot into its Transform, trusting the parent to be synced.
    void sync() const;
    /// sync() with the parent's rectangle already known (the UI walk passes it down).
    void syncIn(const UiRect& parentRect) const;
    /// rect() with the parent's rectangle already known.
    UiRect rectIn(const UiRect& parentRect) const;

private:
    Vec2 anchorReference(const UiRect& parentRect) const;
    UiRect parentRectNow() const;
    mutable Vec2 anchoredPos_{0, 0};
    // What sync last wrote into the Transform; another value there means someone moved it.
    mutable Vec3 written_;
    mutable bool hasWritten_ = false;
    mutable uint32_t writtenParent_ = 0;
    // The parent's rect transform: components are never removed, so a found one stays.
    mutable RectTransform* parentCache_ = nullptr;
    mutable ObjectId parentCacheId_;
};

}  // namespace eng
