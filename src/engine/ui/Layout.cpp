// Layout groups, fitters and the size questions they ask.
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"

namespace eng {

namespace {

// Index into sizes_. It has to give 0 for horizontal and 1 for vertical, the indices
// GridLayoutGroup writes directly.
int ax(RectAxis a) { return int(a); }
float along(Vec2 v, RectAxis a) { return a == RectAxis::Horizontal ? v.x : v.y; }
float lerpf(float a, float b, float t) { return a + (b - a) * t; }

/// The winning opinion among the sources on an object: highest priority with a value >= 0.
template <class F>
float ask(const RectTransform& rt, F&& get, float fallback) {
    // Starts low so that the first real value replaces the fallback. Values of 30 at priority 0
    // and of 40 and 50 at priority 1 give 50: priority wins first, then the larger value. A
    // negative value abstains before its priority is looked at, as Image does with its flexible
    // size of -1.
    int bestPriority = -1000000;
    float best = fallback;
    for (auto& c : rt.object().components()) {
        auto* s = dynamic_cast<LayoutSource*>(c.get());
        if (!s) continue;
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && !b->enabled()) continue;
        float v = get(*s);
        if (v < 0) continue;
        int p = s->layoutPriority();
        if (p > bestPriority) {
            bestPriority = p;
            best = v;
        } else if (p == bestPriority) {
            best = std::max(best, v);
        }
    }
    return best;
}

}  // namespace

float LayoutUtility::minSize(const RectTransform& rt, RectAxis a) {
    return ask(rt, [a](const LayoutSource& s) { return s.layoutMin(a); }, 0.0f);
}

float LayoutUtility::preferredSize(const RectTransform& rt, RectAxis a) {
    float p = ask(rt, [a](const LayoutSource& s) { return s.layoutPreferred(a); }, 0.0f);
    // Minimum and preferred may come from different sources, so the preferred size is raised where
    // needed: 20 with a minimum of 35 gives 35.
    return std::max(p, minSize(rt, a));
}

float LayoutUtility::flexibleSize(const RectTransform& rt, RectAxis a) {
    return ask(rt, [a](const LayoutSource& s) { return s.layoutFlexible(a); }, 0.0f);
}

// Measuring and placing both take their children from here, so they agree on who takes part and in
// which order. Only the child's own active flag counts, not that of its ancestors, and a disabled
// LayoutElement cannot opt its object out.
std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        SceneObject& c = t.getChild(i)->object();
        if (!c.activeSelf()) continue;
        auto* rt = c.getComponent<RectTransform>();
        if (!rt) continue;
        auto* le = c.getComponent<LayoutElement>();
        if (le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

float LayoutGroup::alignmentOnAxis(RectAxis a) const {
    // The alignments count row by row through a 3 x 3 grid, so the remainder is the column and the
    // quotient the row: 5 gives 1 horizontally (right) and 0.5 vertically (middle).
    int v = int(childAlignment);
    return a == RectAxis::Horizontal ? float(v % 3) * 0.5f : float(v / 3) * 0.5f;
}

float LayoutGroup::startOffset(RectAxis a, float required) const {
    auto* rt = getComponent<RectTransform>();
    float available = rt ? along(rt->rect().size(), a) : 0;
    float pad = a == RectAxis::Horizontal ? float(padding.left + padding.right) : float(padding.top + padding.bottom);
    // With 200 available, padding of 10 on each side and 100 required, the surplus is 80 and
    // centred content starts at 50. Content that is too large makes the surplus negative, so
    // centred content sticks out equally at both ends of the padded area.
    float surplus = available - (required + pad);
    return (a == RectAxis::Horizontal ? float(padding.left) : float(padding.top)) + surplus * alignmentOnAxis(a);
}

void LayoutGroup::setChildAlongAxis(RectTransform& child, RectAxis a, float pos, float size) const {
    // Vertical positions are insets from the top edge, so a larger one lies further down.
    child.setInsetAndSizeFromParentEdge(a == RectAxis::Horizontal ? RectEdge::Left : RectEdge::Top, pos, size);
}

// For children whose size the group does not control: they are moved but keep the length in their
// sizeDelta.
void LayoutGroup::setChildAlongAxis(RectTransform& child, RectAxis a, float pos) const {
    setChildAlongAxis(child, a, pos, along(child.sizeDelta, a));
}

// The measuring pass for one axis. Along the stacking direction the children add up; across it the
// largest one decides. setAlong reads the totals stored here when it places children along the
// stacking direction, so this has to run first for the same children.
void HorizontalOrVerticalLayoutGroup::calcAlong(RectAxis a, bool vertical) {
    // True when the axis is the one the children are stacked on.
    bool main = (a == RectAxis::Vertical) == vertical;
    bool control = a == RectAxis::Horizontal ? childControlWidth : childControlHeight;
    bool expand = a == RectAxis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
    float pad = a == RectAxis::Horizontal ? float(padding.left + padding.right) : float(padding.top + padding.bottom);
    float totalMin = pad, totalPref = pad, totalFlex = 0;
    std::vector<RectTransform*> children = layoutChildren();
    for (RectTransform* c : children) {
        float mn, pr, fl;
        if (control) {
            mn = LayoutUtility::minSize(*c, a);
            pr = LayoutUtility::preferredSize(*c, a);
            fl = LayoutUtility::flexibleSize(*c, a);
        } else {
            mn = pr = along(c->sizeDelta, a);
            fl = 0;
        }
        // Forced expansion gives each child a share of at least 1 in the spare space. A child
        // whose size is not controlled then gets a larger cell, not a larger size.
        if (expand) fl = std::max(fl, 1.0f);
        if (main) {
            totalMin += mn + spacing;
            totalPref += pr + spacing;
            totalFlex += fl;
        } else {
            totalMin = std::max(totalMin, mn + pad);
            totalPref = std::max(totalPref, pr + pad);
            totalFlex = std::max(totalFlex, fl);
        }
    }
    // The loop added a spacing after each child, but the last has no neighbour. Three children of
    // 20 with spacing 5 and 10 of padding in total make 10 + 75 - 5 = 80.
    if (main && !children.empty()) {
        totalMin -= spacing;
        totalPref -= spacing;
    }
    sizes_[ax(a)] = {totalMin, std::max(totalPref, totalMin), totalFlex};
}

void HorizontalOrVerticalLayoutGroup::setAlong(RectAxis a, bool vertical) {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    bool main = (a == RectAxis::Vertical) == vertical;
    bool control = a == RectAxis::Horizontal ? childControlWidth : childControlHeight;
    bool expand = a == RectAxis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
    float size = along(rt->rect().size(), a);
    float pad = a == RectAxis::Horizontal ? float(padding.left + padding.right) : float(padding.top + padding.bottom);
    float alignment = alignmentOnAxis(a);
    std::vector<RectTransform*> children = layoutChildren();
    // Only placing needs the reversed order, since the measured totals do not depend on it.
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    auto childSizes = [&](RectTransform& c, float& mn, float& pr, float& fl) {
        if (control) {
            mn = LayoutUtility::minSize(c, a);
            pr = LayoutUtility::preferredSize(c, a);
            fl = LayoutUtility::flexibleSize(c, a);
        } else {
            mn = pr = along(c.sizeDelta, a);
            fl = 0;
        }
        if (expand) fl = std::max(fl, 1.0f);
    };
    if (!main) {
        float inner = size - pad;
        for (RectTransform* c : children) {
            float mn, pr, fl;
            childSizes(*c, mn, pr, fl);
            // Across the stacking direction a flexible child fills the inner size and another
            // stops at its preferred size: with 80 inside, a minimum of 20 and a preferred 50,
            // that is 80 or 50. The minimum holds even when the group is smaller. The std::max
            // calls keep the upper bound from falling below the lower, which std::clamp requires.
            float required = std::clamp(inner, mn, fl > 0 ? std::max(size, mn) : std::max(pr, mn));
            float start = startOffset(a, required);
            if (control) {
                setChildAlongAxis(*c, a, start, required);
            } else {
                // The child keeps its size and is aligned within its cell: 30 centred in a cell of
                // 80 moves by 25.
                float offsetInCell = (required - along(c->sizeDelta, a)) * alignment;
                setChildAlongAxis(*c, a, start + offsetInCell);
            }
        }
        return;
    }
    const Sizes& s = sizes_[ax(a)];
    float pos = a == RectAxis::Horizontal ? float(padding.left) : float(padding.top);
    // Alignment matters only when no flexible child will take up the spare space. The padding is
    // taken off because startOffset adds it again.
    if (s.flexible == 0 && s.preferred < size) pos = startOffset(a, s.preferred - pad);
    // How far the children can grow from minimum to preferred: totals of 100 and 200 in a size of
    // 150 give 0.5, so each ends up halfway. Equal totals would divide by zero.
    float minMaxLerp = s.min != s.preferred ? std::clamp((size - s.min) / (s.preferred - s.min), 0.0f, 1.0f) : 0;
    // Space beyond the preferred total is split by share: 260 against 200 with shares 1 and 2
    // hands out 20 and 40.
    float flexMult = size > s.preferred && s.flexible > 0 ? (size - s.preferred) / s.flexible : 0;
    for (RectTransform* c : children) {
        float mn, pr, fl;
        childSizes(*c, mn, pr, fl);
        float childSize = lerpf(mn, pr, minMaxLerp) + fl * flexMult;
        if (control) {
            setChildAlongAxis(*c, a, pos, childSize);
        } else {
            float offsetInCell = (childSize - along(c->sizeDelta, a)) * alignment;
            setChildAlongAxis(*c, a, pos + offsetInCell);
        }
        // Advances by the cell, not by the child's own length, so an uncontrolled child does not
        // pull its followers closer.
        pos += childSize + spacing;
    }
}

void GridLayoutGroup::cellCounts(int n, int& cols, int& rows) const {
    cols = rows = 1;
    auto* rt = getComponent<RectTransform>();
    Vec2 size = rt ? rt->rect().size() : Vec2{};
    int count = std::max(constraintCount, 1);
    if (constraint == GridConstraint::FixedColumnCount) {
        cols = count;
        // Rounds up, so 7 children in 3 columns need 3 rows.
        if (n > cols) rows = (n + cols - 1) / cols;
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = count;
        if (n > rows) cols = (n + rows - 1) / rows;
    } else {
        float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
        // One spacing is added to the space because the last cell has none after it: a width of
        // 320 with cells of 100 and spacing 10 gives 330 / 110 = 3 columns. The 0.001 keeps a
        // column that fits exactly from being lost to rounding. A step of zero or less cannot be
        // divided by, so each child then gets a column.
        cols = stepX > 0 ? std::max(1, int(std::floor((size.x - float(padding.left + padding.right) + spacing.x + 0.001f) / stepX)))
                         : std::max(1, n);
        rows = stepY > 0 ? std::max(1, int(std::floor((size.y - float(padding.top + padding.bottom) + spacing.y + 0.001f) / stepY)))
                         : std::max(1, n);
    }
}

void GridLayoutGroup::calculateLayout(RectAxis a) {
    int n = int(layoutChildren().size());
    int count = std::max(constraintCount, 1);
    if (a == RectAxis::Horizontal) {
        int minCols, prefCols;
        if (constraint == GridConstraint::FixedColumnCount) minCols = prefCols = count;
        else if (constraint == GridConstraint::FixedRowCount) minCols = prefCols = (n + count - 1) / count;
        else {
            minCols = 1;
            // Without a constraint the grid prefers to be about square: 10 children ask for 4
            // columns.
            prefCols = int(std::ceil(std::sqrt(double(n))));
        }
        float pad = float(padding.left + padding.right);
        sizes_[0] = {pad + (cellSize.x + spacing.x) * float(minCols) - spacing.x,
                     pad + (cellSize.x + spacing.x) * float(prefCols) - spacing.x, -1};
        // With no children the preferred column count is 0 while the minimum is 1, so the
        // preferred width has to be lifted.
        sizes_[0].preferred = std::max(sizes_[0].preferred, sizes_[0].min);
        return;
    }
    int minRows;
    if (constraint == GridConstraint::FixedColumnCount) minRows = (n + count - 1) / count;
    else if (constraint == GridConstraint::FixedRowCount) minRows = count;
    else {
        // The row count follows from the columns that fit the current width, so the width has to
        // be settled before the vertical size is calculated.
        int cols, rows;
        cellCounts(n, cols, rows);
        minRows = (n + cols - 1) / std::max(cols, 1);
    }
    float pad = float(padding.top + padding.bottom);
    float h = pad + (cellSize.y + spacing.y) * float(minRows) - spacing.y;
    sizes_[1] = {h, h, -1};
}

void GridLayoutGroup::setLayout(RectAxis a) {
    // Cells are placed once both sizes are known.
    if (a == RectAxis::Horizontal) return;
    std::vector<RectTransform*> children = layoutChildren();
    int n = int(children.size());
    // The clamps below use n as an upper bound and need it to be at least 1.
    if (n == 0) return;
    int cols, rows;
    cellCounts(n, cols, rows);
    // The remainder picks the right side and the quotient the bottom: 0 starts at the upper left,
    // 3 at the lower right.
    int cornerX = int(startCorner) % 2, cornerY = int(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == GridAxis::Horizontal) {
        perMain = cols;
        // Counts the columns and rows in use, so that alignment ignores room for further cells: 5
        // children where 4 columns and 10 rows fit take up 4 x 2.
        actualX = std::clamp(cols, 1, n);
        actualY = std::clamp(rows, 1, (n + perMain - 1) / perMain);
    } else {
        perMain = rows;
        actualY = std::clamp(rows, 1, n);
        actualX = std::clamp(cols, 1, (n + perMain - 1) / perMain);
    }
    Vec2 required{float(actualX) * cellSize.x + float(actualX - 1) * spacing.x,
                  float(actualY) * cellSize.y + float(actualY - 1) * spacing.y};
    float startX = startOffset(RectAxis::Horizontal, required.x);
    float startY = startOffset(RectAxis::Vertical, required.y);
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == GridAxis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        // Mirrors within the columns in use: of 4, index 0 goes to 3.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        setChildAlongAxis(*children[size_t(i)], RectAxis::Horizontal, startX + (cellSize.x + spacing.x) * float(px), cellSize.x);
        setChildAlongAxis(*children[size_t(i)], RectAxis::Vertical, startY + (cellSize.y + spacing.y) * float(py), cellSize.y);
    }
}

void ContentSizeFitter::setLayout(RectAxis a) {
    FitMode fit = a == RectAxis::Horizontal ? horizontalFit : verticalFit;
    auto* rt = getComponent<RectTransform>();
    if (fit == FitMode::Unconstrained || !rt) return;
    // Asks the sources on this same object, so their sizes for the axis must be up to date by now.
    // With an Image as the only source, a sprite 64 pixels wide gives a preferred width of 64.
    float size = fit == FitMode::MinSize ? LayoutUtility::minSize(*rt, a) : LayoutUtility::preferredSize(*rt, a);
    rt->setSizeWithCurrentAnchors(a, size);
}

}  // namespace eng
