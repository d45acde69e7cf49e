// The UI walk: canvases in order, groups and masks down the tree, meshes to pixels.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {

std::vector<int> hierarchyKey(const Transform& t) {
    std::vector<int> key;
    for (const Transform* p = &t; p; p = p->parent()) key.push_back(p->siblingIndex());
    return {key.rbegin(), key.rend()};
}

std::vector<Canvas*> rootCanvases(World& w) {
    std::vector<std::pair<std::pair<int, std::vector<int>>, Canvas*>> roots;
    for (Component* c : w.componentsOfType(Canvas::kTypeName)) {
        auto* cv = static_cast<Canvas*>(c);
        if (cv->object().isTemplate() || !cv->enabled() || !cv->object().activeInHierarchy() || !cv->isRootCanvas())
            continue;
        roots.push_back({{cv->sortingOrder, hierarchyKey(cv->transform())}, cv});
    }
    std::sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Canvas*> out;
    for (auto& r : roots) out.push_back(r.second);
    return out;
}

struct WalkState {
    GraphicRaycaster* raycaster = nullptr;
    int sortingOrder = 0;
    int layer = 0;
    float alpha = 1;
    bool raycastAllowed = true;
    bool clipped = false;
    ScreenRect clip;
};

struct Walker {
    std::vector<UiGraphicEntry>& out;
    int seq = 0;
    int layers = 0;

    void visit(SceneObject& o, WalkState st, bool isRoot) {
        if (!o.activeSelf()) return;
        if (!isRoot)
            if (auto* cv = o.getComponent<Canvas>(); cv && cv->enabled() && cv->overrideSorting) {
                st.sortingOrder = cv->sortingOrder;
                st.layer = layers++;
            }
        if (auto* rc = o.getComponent<GraphicRaycaster>(); rc && rc->enabled()) st.raycaster = rc;
        if (auto* rt = o.getComponent<RectTransform>()) rt->sync();
        for (CanvasGroup* g : o.getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (g->ignoreParentGroups) {
                st.alpha = g->alpha;
                st.raycastAllowed = g->blocksRaycasts;
            } else {
                st.alpha *= g->alpha;
                st.raycastAllowed = st.raycastAllowed && g->blocksRaycasts;
            }
        }
        bool masks = false;
        if (auto* m = o.getComponent<RectMask>(); m && m->enabled())
            if (auto* rt = o.getComponent<RectTransform>()) {
                ScreenRect r = rt->screenRect();
                masks = true;
                if (st.clipped) {
                    r.min = {std::max(r.min.x, st.clip.min.x), std::max(r.min.y, st.clip.min.y)};
                    r.max = {std::min(r.max.x, st.clip.max.x), std::min(r.max.y, st.clip.max.y)};
                }
                st.clip = r;
            }
        for (auto& c : o.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->enabled()) continue;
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
            out.push_back(e);
        }
        // A mask clips what lies below it, not its own graphic.
        if (masks) st.clipped = true;
        Transform& t = o.transform();
        for (int i = 0; i < t.childCount(); ++i) visit(t.getChild(i)->object(), st, false);
    }
};

void layoutObject(SceneObject& o, RectAxis a, bool calculate) {
    if (!o.activeSelf()) return;
    Transform& t = o.transform();
    if (calculate) {
        for (int i = 0; i < t.childCount(); ++i) layoutObject(t.getChild(i)->object(), a, true);
        for (LayoutGroup* g : o.getComponents<LayoutGroup>())
            if (g->enabled()) g->calculateLayout(a);
        return;
    }
    for (ContentSizeFitter* f : o.getComponents<ContentSizeFitter>())
        if (f->enabled()) f->setLayout(a);
    for (LayoutGroup* g : o.getComponents<LayoutGroup>())
        if (g->enabled()) g->setLayout(a);
    for (int i = 0; i < t.childCount(); ++i) layoutObject(t.getChild(i)->object(), a, false);
}

uint8_t unit8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

void LayoutUtility::layoutTree(RectTransform& root) {
    for (RectAxis a : {RectAxis::Horizontal, RectAxis::Vertical}) {
        layoutObject(root.object(), a, true);
        layoutObject(root.object(), a, false);
    }
}

void UiSystem::layout(World& w) {
    for (Canvas* c : rootCanvases(w))
        if (auto* rt = c->getComponent<RectTransform>()) LayoutUtility::layoutTree(*rt);
}

void UiSystem::collect(World& w, std::vector<UiGraphicEntry>& out) const {
    out.clear();
    Walker walker{out};
    for (Canvas* c : rootCanvases(w)) {
        WalkState st;
        st.sortingOrder = c->sortingOrder;
        st.layer = walker.layers++;
        walker.visit(c->object(), st, true);
    }
    // Nested canvases with their own order draw in that order; the walk order stays within.
    std::stable_sort(out.begin(), out.end(), [](const UiGraphicEntry& a, const UiGraphicEntry& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.layer < b.layer;
    });
}

const UiDrawList& UiSystem::drawListFor(World& w) {
    const InputState& in = w.input();
    if (builtFrame_ != w.clock().frameCount || list_.width != in.screenWidth() || list_.height != in.screenHeight())
        update(w);
    return list_;
}

void UiSystem::update(World& w) {
    builtFrame_ = w.clock().frameCount;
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
    int lastLayer = -1;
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
        if (e.layer != lastLayer) {
            list_.batches.push_back({uint32_t(list_.indices.size()), 0, e.sortingOrder});
            lastLayer = e.layer;
        }
        Mat4 m = rt->transform().localToWorld();
        auto base = uint32_t(list_.vertices.size());
        float cx0 = e.clipped ? e.clip.min.x : -big, cy0 = e.clipped ? e.clip.min.y : -big;
        float cx1 = e.clipped ? e.clip.max.x : big, cy1 = e.clipped ? e.clip.max.y : big;
        for (const UiVertex& v : mesh.vertices) {
            Vec3 p = m.transformPoint({v.position.x, v.position.y, 0});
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
