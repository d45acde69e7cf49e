// Automatic layout: layout groups place their children, content size fitters size
// their own element, and layout sources (texts, images, groups, LayoutElement) say
// what size they want.
//
// Each frame the UI system lays out every canvas in two passes, widths first and
// then heights (a text's height depends on its width): in each pass it asks the
// sizes bottom-up and sets them top-down. A group controls its children's positions
// and, with childControlWidth/Height, their sizes too (min, then preferred, then
// flexible share of the room); otherwise each child keeps its own size. Children
// that are inactive or whose LayoutElement says ignoreLayout are left alone.
// A GridLayoutGroup puts children in cells of `cellSize` with `spacing`, starting
// at `startCorner`, filling rows first (startAxis Horizontal) or columns first
// (Vertical), with an optional fixed count of columns or rows.
#pragma once
#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/ui/RectTransform.h"

namespace eng {

/// Something that states a size for layout. -1 means "no opinion" for a value.
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual float layoutMin(RectAxis a) const = 0;
    virtual float layoutPreferred(RectAxis a) const = 0;
    virtual float layoutFlexible(RectAxis a) const = 0;
    /// Among sources on one object, a higher priority with an opinion wins.
    virtual int layoutPriority() const { return 0; }
};

/// Overrides the sizes an element states, or takes it out of its parent's layout.
class LayoutElement : public Behaviour, public LayoutSource {
    ENG_COMPONENT(LayoutElement, "LayoutElement")
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    template <class V>
    void fields(V& v) {
        v("ignoreLayout", ignoreLayout);
        v("minWidth", minWidth);
        v("minHeight", minHeight);
        v("preferredWidth", preferredWidth);
        v("preferredHeight", preferredHeight);
        v("flexibleWidth", flexibleWidth);
        v("flexibleHeight", flexibleHeight);
    }
    float layoutMin(RectAxis a) const override { return a == RectAxis::Horizontal ? minWidth : minHeight; }
    float layoutPreferred(RectAxis a) const override {
        return a == RectAxis::Horizontal ? preferredWidth : preferredHeight;
    }
    float layoutFlexible(RectAxis a) const override { return a == RectAxis::Horizontal ? flexibleWidth : flexibleHeight; }
    int layoutPriority() const override { return 1; }
};

/// Padding inside a group, in canvas units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

/// Where something sits in a rectangle: texts in their element, children in a group.
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
inline EnumInfo enumInfo(TextAnchor) {
    return {{{0, "UpperLeft"}, {1, "UpperCenter"}, {2, "UpperRight"}, {3, "MiddleLeft"}, {4, "MiddleCenter"},
             {5, "MiddleRight"}, {6, "LowerLeft"}, {7, "LowerCenter"}, {8, "LowerRight"}}};
}

/// The base of the layout groups: padding and where the children sit as a block.
class LayoutGroup : public Behaviour, public LayoutSource {
public:
    RectOffset padding;
    /// Where the block of children sits when it is smaller than the group.
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    template <class V>
    void groupFields(V& v) {
        v("paddingLeft", padding.left);
        v("paddingRight", padding.right);
        v("paddingTop", padding.top);
        v("paddingBottom", padding.bottom);
        v("childAlignment", childAlignment);
    }

    float layoutMin(RectAxis a) const override { return sizes_[int(a)].min; }
    float layoutPreferred(RectAxis a) const override { return sizes_[int(a)].preferred; }
    float layoutFlexible(RectAxis a) const override { return sizes_[int(a)].flexible; }

    /// Computes this group's own sizes on one axis from its children's (children first).
    virtual void calculateLayout(RectAxis a) = 0;
    /// Places and sizes the children on one axis within this group's current rectangle.
    virtual void setLayout(RectAxis a) = 0;

protected:
    LayoutGroup() = default;
    struct Sizes {
        float min = 0, preferred = 0, flexible = 0;
    };
    Sizes sizes_[2];
    /// Where along an axis a block of `size` starts inside the padded room (alignment applied).
    float startOffset(RectAxis a, float requiredWithPadding) const;
    float alignmentOnAxis(RectAxis a) const;
    /// Children that take part: active, with a rect transform, not ignoring layout.
    std::vector<RectTransform*> layoutChildren() const;
    void setChildAlongAxis(RectTransform& child, RectAxis a, float pos, float size) const;
    void setChildAlongAxis(RectTransform& child, RectAxis a, float pos) const;
};

/// A row (horizontal) or column (vertical) of children with spacing.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    /// Lays the children out from the far end: right to left, or bottom to top.
    bool reverseArrangement = false;

    template <class V>
    void rowFields(V& v) {
        groupFields(v);
        v("spacing", spacing);
        v("childForceExpandWidth", childForceExpandWidth);
        v("childForceExpandHeight", childForceExpandHeight);
        v("childControlWidth", childControlWidth);
        v("childControlHeight", childControlHeight);
        v("reverseArrangement", reverseArrangement);
    }

protected:
    void calcAlong(RectAxis a, bool vertical);
    void setAlong(RectAxis a, bool vertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    ENG_COMPONENT(HorizontalLayoutGroup, "HorizontalLayoutGroup")
public:
    template <class V>
    void fields(V& v) {
        rowFields(v);
    }
    void calculateLayout(RectAxis a) override { calcAlong(a, false); }
    void setLayout(RectAxis a) override { setAlong(a, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    ENG_COMPONENT(VerticalLayoutGroup, "VerticalLayoutGroup")
public:
    template <class V>
    void fields(V& v) {
        rowFields(v);
    }
    void calculateLayout(RectAxis a) override { calcAlong(a, true); }
    void setLayout(RectAxis a) override { setAlong(a, true); }
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
inline EnumInfo enumInfo(GridCorner) { return {{{0, "UpperLeft"}, {1, "UpperRight"}, {2, "LowerLeft"}, {3, "LowerRight"}}}; }
enum class GridAxis { Horizontal = 0, Vertical = 1 };
inline EnumInfo enumInfo(GridAxis) { return {{{0, "Horizontal"}, {1, "Vertical"}}}; }
enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
inline EnumInfo enumInfo(GridConstraint) {
    return {{{0, "Flexible"}, {1, "FixedColumnCount"}, {2, "FixedRowCount"}}};
}

class GridLayoutGroup : public LayoutGroup {
    ENG_COMPONENT(GridLayoutGroup, "GridLayoutGroup")
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    GridCorner startCorner = GridCorner::UpperLeft;
    /// Horizontal fills a row before the next; Vertical fills a column before the next.
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    template <class V>
    void fields(V& v) {
        groupFields(v);
        v("cellSize", cellSize);
        v("spacing", spacing);
        v("startCorner", startCorner);
        v("startAxis", startAxis);
        v("constraint", constraint);
        v("constraintCount", constraintCount);
    }
    void calculateLayout(RectAxis a) override;
    void setLayout(RectAxis a) override;

private:
    void cellCounts(int n, int& cols, int& rows) const;
};

enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
inline EnumInfo enumInfo(FitMode) { return {{{0, "Unconstrained"}, {1, "MinSize"}, {2, "PreferredSize"}}}; }

/// Sizes its own element to what the element's layout sources want, per axis.
class ContentSizeFitter : public Behaviour {
    ENG_COMPONENT(ContentSizeFitter, "ContentSizeFitter")
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    template <class V>
    void fields(V& v) {
        v("horizontalFit", horizontalFit);
        v("verticalFit", verticalFit);
    }
    /// Applies the fit on one axis now.
    void setLayout(RectAxis a);
};

/// What the layout sources on an element say, the highest priority with an opinion winning.
struct LayoutUtility {
    /// Minimum size on an axis (0 without sources).
    static float minSize(const RectTransform& rt, RectAxis a);
    /// Preferred size on an axis: never below the minimum.
    static float preferredSize(const RectTransform& rt, RectAxis a);
    /// Flexible share on an axis (0 without sources).
    static float flexibleSize(const RectTransform& rt, RectAxis a);
    /// Lays out the tree below `root` (root included): sizes bottom-up, then places top-down.
    static void layoutTree(RectTransform& root);
};

}  // namespace eng
