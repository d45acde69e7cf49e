// The UI walk: canvases in order, groups and masks down the tree, meshes to pixels.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {

// Sibling indices from the root down to t, gathered leaf first and then reversed. Compared as
// vectors they give depth-first order: a parent {2} sorts before its child {2, 0}, which sorts
// before {3}.
std::vector<int> hierarchyKey(const Transform& t) {
    std::vector<int> key;
    for (const Transform* p = &t; p; p = p->parent()) key.push_back(p->siblingIndex());
    return {key.rbegin(), key.rend()};
}

// Collects the enabled, active root canvases in drawing order: by sortingOrder first, then by
// place in the hierarchy where the orders are equal.
std::vector<Canvas*> rootCanvases(World& w) {
    std::vector<std::pair<std::pair<int, std::vector<int>>, Canvas*>> roots;
    for (Component* c : w.componentsOfType(Canvas::kTypeName)) {
        auto* cv = static_cast<Canvas*>(c);
        if (cv->object().isTemplate() || !cv->enabled() || !cv->object().activeInHierarchy() || !cv->isRootCanvas())
            continue;
        roots.push_back({{cv->sortingOrder, hierarchyKey(cv->transform())}, cv});
    }
    // Compares the keys only and leaves the pointer out, so the order does not depend on where
    // canvases lie in memory.
    std::sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Canvas*> out;
    for (auto& r : roots) out.push_back(r.second);
    return out;
}

// What an element inherits from those above it. visit takes it by value, so a change made for one
// element reaches its subtree but not its siblings.
struct WalkState {
    GraphicRaycaster* raycaster = nullptr;
    int sortingOrder = 0;
    int layer = 0;
    float alpha = 1;
    bool raycastAllowed = true;
    bool clipped = false;
    ScreenRect clip;
    bool hasRect = false;
    UiRect parentRect;  // the parent element's rectangle, when the parent is one
    Mat4 parentWorld;   // the parent's frame to pixels
};

// Takes all four corners because a rotated rectangle's extremes may lie at any of them: a 100 by
// 100 square turned by 45 degrees gets a box about 141 wide.
ScreenRect boxOf(const Mat4& m, const UiRect& r) {
    Vec3 c[4] = {m.transformPoint({r.x, r.y, 0}), m.transformPoint({r.x, r.y + r.height, 0}),
                 m.transformPoint({r.x + r.width, r.y + r.height, 0}), m.transformPoint({r.x + r.width, r.y, 0})};
    ScreenRect s{{c[0].x, c[0].y}, {c[0].x, c[0].y}};
    for (const Vec3& p : c) {
        s.min = {std::min(s.min.x, p.x), std::min(s.min.y, p.y)};
        s.max = {std::max(s.max.x, p.x), std::max(s.max.y, p.y)};
    }
    return s;
}

// One Walker serves all root canvases of a collect call, so seq and layers keep counting across
// them, unlike WalkState, which is copied per element.
struct Walker {
    std::vector<UiGraphicEntry>& out;
    int seq = 0;
    int layers = 0;
    std::vector<Graphic*> graphics;  // scratch

    void visit(SceneObject& o, WalkState st, bool isRoot) {
        if (!o.activeSelf()) return;
        // One sweep over the components; exact types compare cheaply, graphics need a cast.
        RectTransform* rt = nullptr;
        Canvas* canvas = nullptr;
        RectMask* mask = nullptr;
        // The scratch list is shared by the whole recursion. It is filled and used up before the
        // children are visited, because each child clears it.
        graphics.clear();
        for (auto& c : o.components()) {
            Component* p = c.get();
            const std::type_info& t = typeid(*p);
            if (t == typeid(RectTransform)) rt = static_cast<RectTransform*>(p);
            else if (t == typeid(Canvas)) canvas = static_cast<Canvas*>(p);
            else if (t == typeid(GraphicRaycaster)) {
                // A disabled raycaster leaves the inherited one in force.
                if (static_cast<GraphicRaycaster*>(p)->enabled()) st.raycaster = static_cast<GraphicRaycaster*>(p);
            } else if (t == typeid(CanvasGroup)) {
                auto* g = static_cast<CanvasGroup*>(p);
                if (!g->enabled()) continue;
                // A group that ignores its parents replaces the inherited values instead of
                // combining with them: 0.4 below a group of 0.5 gives 0.4, not 0.2.
                if (g->ignoreParentGroups) {
                    st.alpha = g->alpha;
                    st.raycastAllowed = g->blocksRaycasts;
                } else {
                    st.alpha *= g->alpha;
                    st.raycastAllowed = st.raycastAllowed && g->blocksRaycasts;
                }
            } else if (t == typeid(RectMask)) mask = static_cast<RectMask*>(p);
            else if (auto* g = dynamic_cast<Graphic*>(p)) graphics.push_back(g);
        }
        // The root is left out because collect has already given it a sorting order and a layer. A
        // nested canvas without overrideSorting stays in the layer around it.
        if (!isRoot && canvas && canvas->enabled() && canvas->overrideSorting) {
            st.sortingOrder = canvas->sortingOrder;
            st.layer = layers++;
        }
        Mat4 world;
        UiRect rect;
        if (rt) {
            // Below another rectangle, the parent's rectangle and matrix come down with the walk,
            // so this element is worked out from them. That needs parents to be visited before
            // children.
            if (st.hasRect) rt->syncIn(st.parentRect);
            else rt->sync();
            rect = st.hasRect ? rt->rectIn(st.parentRect) : rt->rect();
            Transform& t = o.transform();
            world = st.hasRect ? st.parentWorld * Mat4::trs(t.localPosition(), t.localRotation(), t.localScale())
                               : t.localToWorld();
        } else {
            world = o.transform().localToWorld();
        }
        ScreenRect box = boxOf(world, rect);
        bool masks = false;
        if (mask && mask->enabled() && rt) {
            ScreenRect r = box;
            masks = true;
            // Nested masks narrow the clip to the intersection: 0..100 inside 50..200 leaves
            // 50..100. Masks that don't overlap give a max below the min, which update treats as
            // nothing to draw.
            if (st.clipped) {
                r.min = {std::max(r.min.x, st.clip.min.x), std::max(r.min.y, st.clip.min.y)};
                r.max = {std::min(r.max.x, st.clip.max.x), std::min(r.max.y, st.clip.max.y)};
            }
            st.clip = r;
        }
        for (Graphic* g : graphics) {
            if (!g->enabled()) continue;
            UiGraphicEntry e;
            e.graphic = g;
            e.raycaster = st.raycaster;
            e.sortingOrder = st.sortingOrder;
            e.layer = st.layer;
            e.seq = seq++;
            e.alpha = st.alpha;
            e.raycastAllowed = st.raycastAllowed;
            e.clipped = st.clipped && g->maskable;
            e.clip = st.clip;
            e.rect = box;
            e.world = world;
            out.push_back(e);
        }
        // A mask clips what lies below it, not its own graphic.
        if (masks) st.clipped = true;
        // Below an element without a RectTransform the children fall back to their own rect() and
        // localToWorld().
        st.hasRect = rt != nullptr;
        st.parentRect = rect;
        st.parentWorld = world;
        Transform& t = o.transform();
        for (int i = 0; i < t.childCount(); ++i) visit(t.getChild(i)->object(), st, false);
    }
};

/// The objects of a canvas that lay out, parents before children.
struct LayoutNode {
    std::vector<LayoutGroup*> groups;
    std::vector<ContentSizeFitter*> fitters;
};

// Walks parents before children and keeps only nodes with a group or a fitter. layoutTree relies
// on this order in both directions. An inactive object drops its whole subtree.
void collectLayout(SceneObject& o, std::vector<LayoutNode>& out) {
    if (!o.activeSelf()) return;
    LayoutNode n;
    for (auto& c : o.components()) {
        Component* p = c.get();
        if (typeid(*p) == typeid(ContentSizeFitter)) n.fitters.push_back(static_cast<ContentSizeFitter*>(p));
        else if (auto* g = dynamic_cast<LayoutGroup*>(p)) n.groups.push_back(g);
    }
    if (!n.groups.empty() || !n.fitters.empty()) out.push_back(std::move(n));
    Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) collectLayout(t.getChild(i)->object(), out);
}

// Clamps before scaling so the value fits a byte: 1.5 becomes 255, and 0.5 gives 127.5, which
// rounds to 128.
uint8_t unit8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

void LayoutUtility::layoutTree(RectTransform& root) {
    std::vector<LayoutNode> nodes;
    collectLayout(root.object(), nodes);
    // The horizontal axis is finished for the whole tree before the vertical one starts, so
    // vertical sizes can be worked out with the new widths in place.
    for (RectAxis a : {RectAxis::Horizontal, RectAxis::Vertical}) {
        // Sizes bottom-up: a later node is never an ancestor of an earlier one.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            for (LayoutGroup* g : it->groups)
                if (g->enabled()) g->calculateLayout(a);
        // Placing runs top-down, so a parent has set its children's sizes before they arrange
        // their own content. On one node the fitters go first, because its groups arrange children
        // inside the size the fitters set.
        for (LayoutNode& n : nodes) {
            for (ContentSizeFitter* f : n.fitters)
                if (f->enabled()) f->setLayout(a);
            for (LayoutGroup* g : n.groups)
                if (g->enabled()) g->setLayout(a);
        }
    }
}

void UiSystem::layout(World& w) {
    for (Canvas* c : rootCanvases(w))
        if (auto* rt = c->getComponent<RectTransform>()) LayoutUtility::layoutTree(*rt);
}

// Gives every root canvas a fresh state and its own layer, walks it, then sorts the entries by
// canvas. It runs no layout, so callers get the rectangles of the last layout.
void UiSystem::collect(World& w, std::vector<UiGraphicEntry>& out) const {
    out.clear();
    Walker walker{out, 0, 0, {}};
    for (Canvas* c : rootCanvases(w)) {
        WalkState st;
        st.sortingOrder = c->sortingOrder;
        st.layer = walker.layers++;
        walker.visit(c->object(), st, true);
    }
    // Nested canvases with their own order draw in that order; the walk order stays within.
    std::stable_sort(out.begin(), out.end(), [](const UiGraphicEntry& a, const UiGraphicEntry& b) {
        // Each layer belongs to one canvas, so entries that tie on both keys share a canvas and
        // the stable sort keeps their walk order. If a root of order 0 holds a nested canvas of
        // order 5, another root of order 3 draws between the two.
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.layer < b.layer;
    });
}

const UiDrawList& UiSystem::drawListFor(World& w) {
    const InputState& in = w.input();
    // A changed screen size forces a rebuild even within the same frame, since the list holds
    // positions in pixels.
    if (builtFrame_ != w.clock().frameCount || list_.width != in.screenWidth() || list_.height != in.screenHeight())
        update(w);
    return list_;
}

void UiSystem::update(World& w) {
    builtFrame_ = w.clock().frameCount;
    // Layout must come before collect, which copies rectangles and matrices into the entries.
    layout(w);
    collect(w, entries_);
    const InputState& in = w.input();
    list_.vertices.clear();
    list_.indices.clear();
    list_.batches.clear();
    list_.width = in.screenWidth();
    list_.height = in.screenHeight();
    stats_ = {};
    UiMesh mesh;
    // Layers count from 0, so the first graphic drawn opens a batch.
    int lastLayer = -1;
    // Unclipped vertices carry this huge box, so they share one vertex format with clipped ones.
    const float big = 1e9f;
    for (const UiGraphicEntry& e : entries_) {
        Graphic* g = e.graphic;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        Color tint = g->tint();
        float alpha = e.alpha * tint.a;
        if (alpha <= 0.0f) continue;
        if (e.clipped && (e.clip.max.x <= e.clip.min.x || e.clip.max.y <= e.clip.min.y)) continue;
        mesh.clear();
        g->populateMesh(mesh);
        if (mesh.indices.empty()) continue;
        ++stats_.graphics;
        // The batch opens only after every skip above, so no batch is empty. The entries are
        // sorted by layer within an order, so a layer's triangles are contiguous and need one
        // batch.
        if (e.layer != lastLayer) {
            list_.batches.push_back({uint32_t(list_.indices.size()), 0, e.sortingOrder});
            lastLayer = e.layer;
        }
        const Mat4& m = e.world;
        // Mesh indices count from 0 within their own mesh. With 40 vertices already in the list,
        // index 2 becomes 42. Take this before the new vertices are appended.
        auto base = uint32_t(list_.vertices.size());
        float cx0 = e.clipped ? e.clip.min.x : -big, cy0 = e.clipped ? e.clip.min.y : -big;
        float cx1 = e.clipped ? e.clip.max.x : big, cy1 = e.clipped ? e.clip.max.y : big;
        for (const UiVertex& v : mesh.vertices) {
            Vec3 p = m.transformPoint({v.position.x, v.position.y, 0});
            // The tint multiplies the colour, while alpha already holds the groups and the tint's
            // alpha together.
            list_.vertices.push_back({p.x, p.y, v.uv.x, v.uv.y, unit8(v.color.r * tint.r), unit8(v.color.g * tint.g),
                                      unit8(v.color.b * tint.b), unit8(v.color.a * alpha), cx0, cy0, cx1, cy1});
        }
        for (uint32_t i : mesh.indices) list_.indices.push_back(base + i);
        list_.batches.back().indexCount += uint32_t(mesh.indices.size());
    }
    stats_.vertices = int(list_.vertices.size());
    stats_.batches = int(list_.batches.size());
}

}  // namespace eng
