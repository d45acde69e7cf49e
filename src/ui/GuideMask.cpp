/*
 * Builds the dimming mesh and decides which taps it swallows. ShowGuide stores the elements,
 * setupComponents stretches the mask over the root canvas, refresh() turns the holes' bounds into
 * a sorted grid, and populateMesh fills the cells outside them. refresh() runs only while
 * `canRefresh` is set and clears it, so its callers set the flag first. Lifted elements move under
 * the mask once it is in place, and HideGuide returns them before destroying the object.
 */
#include "ui/GuideMask.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "ui/GuideManager.h"

namespace {

bool inside(const eng::UiBounds& b, eng::Vec2 p) { return b.min.x < p.x && p.x < b.max.x && b.min.y < p.y && p.y < b.max.y; }

}  // namespace

void GuideMask::awake() { color = GuideManager::maskColor; }

GuideMask* GuideMask::ShowGuide(const std::vector<eng::RectTransform*>& newTargets,
                                const std::vector<ContentInfo>& contents,
                                const std::vector<eng::RectTransform*>& newAppendTargets, bool autoRefresh) {
    for (eng::RectTransform* t : newTargets)
        if (t) targets.emplace_back(t);
    for (const ContentInfo& c : contents)
        if (c.me.get()) guideContents.push_back(c);
    for (eng::RectTransform* t : newAppendTargets)
        if (t) appendTargets.emplace_back(t);
    isAutoRefresh = autoRefresh;
    // On failure setupComponents has already called HideGuide, so nothing may be lifted any more.
    if (!setupComponents()) return this;
    canRefresh = true;
    refresh();
    for (const ContentInfo& c : guideContents) {
        eng::RectTransform* me = c.me.get();
        if (!me) continue;
        eng::log(me->object().name);
        me->setParent(&transform(), true);
    }
    return this;
}

bool GuideMask::setupComponents() {
    if (!trans.get()) trans = getComponent<eng::RectTransform>();
    eng::RectTransform* reference = nullptr;
    // The first live target leads to the canvas, or else the first live lifted element; append
    // targets are not consulted.
    for (auto& t : targets)
        if ((reference = t.get())) break;
    if (!reference)
        for (const ContentInfo& c : guideContents)
            if ((reference = c.me.get())) break;
    eng::Canvas* root = nullptr;
    // `root` is overwritten on the way up, so the outermost canvas wins. The climb ends at the
    // first ancestor without a RectTransform.
    for (eng::Transform* t = reference ? &reference->transform() : nullptr;
         t && t->object().getComponent<eng::RectTransform>(); t = t->parent())
        if (auto* c = t->object().getComponent<eng::Canvas>()) root = c;
    if (!root || !trans.get()) {
        HideGuide();
        return false;
    }
    eng::RectTransform& rt = *trans;
    // Parent first, then stretch: the anchors refer to the parent's rectangle, so anchors 0 to 1
    // with zero sizeDelta cover the whole canvas.
    rt.setParent(&root->transform(), true);
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.pivot = {0, 0};
    rt.sizeDelta = {0, 0};
    rt.setAnchoredPosition({0, 0});
    transform().setLocalScale({1, 1, 1});
    transform().setLocalRotation(eng::Quat::identity());
    eng::Canvas* canvas = getComponent<eng::Canvas>();
    if (!canvas) canvas = object().addComponent<eng::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = GuideManager::sortOrder;
    _canvas = canvas;
    eng::GraphicRaycaster* r = getComponent<eng::GraphicRaycaster>();
    if (!r) r = object().addComponent<eng::GraphicRaycaster>();
    raycaster = r;
    return true;
}

void GuideMask::refresh() {
    if (!canRefresh || !trans.get()) return;
    canRefresh = false;
    const eng::RectTransform& rt = *trans;
    const eng::UiRect r = rt.rect();
    const float w = r.width, h = r.height, px = rt.pivot.x, py = rt.pivot.y;
    // The mask's own edges in local coordinates: a width of 800 gives 0 and 800 with pivot 0, or
    // -400 and 400 with pivot 0.5.
    std::vector<float> xs{-w * px, (1 - px) * w}, ys{-h * py, (1 - py) * h};
    bounds.clear();
    auto add = [&](const std::vector<eng::Ref<eng::RectTransform>>& list) {
        for (auto& t : list) {
            const eng::RectTransform* target = t.get();
            if (!target) continue;
            eng::UiBounds b = eng::RectTransform::boundsRelativeTo(transform(), *target);
            bounds.push_back(b);
            xs.push_back(b.min.x);
            xs.push_back(b.max.x);
            ys.push_back(b.min.y);
            ys.push_back(b.max.y);
        }
    };
    add(targets);
    add(appendTargets);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    posList.clear();
    for (float y : ys) {
        std::vector<eng::Vec2> row;
        row.reserve(xs.size());
        for (float x : xs) row.push_back({x, y});
        posList.push_back(std::move(row));
    }
    setVerticesDirty();
}

void GuideMask::update() {
    if (!isAutoRefresh) return;
    canRefresh = true;
    refresh();
}

void GuideMask::populateMesh(eng::UiMesh& mesh) {
    // Targets are laid out after the per-frame hooks: follow them to where they are drawn.
    if (isAutoRefresh) {
        canRefresh = true;
        refresh();
    }
    // A guide that only lifts elements has no holes to cut, so the base graphic's mesh serves.
    if (targets.empty() && appendTargets.empty()) {
        Graphic::populateMesh(mesh);
        return;
    }
    mesh.clear();
    if (posList.empty()) return;
    const int m = int(posList.front().size());
    for (const auto& row : posList)
        for (eng::Vec2 p : row) mesh.addVert(p, color);
    for (int i = 0; i + 1 < int(posList.size()); ++i)
        for (int j = 0; j + 1 < m; ++j) {
            // Hole edges are grid lines, so no cell is partly inside a hole and testing its centre
            // settles the whole cell.
            eng::Vec2 c = (posList[i][j] + posList[i + 1][j + 1]) * 0.5f;
            if (std::any_of(bounds.begin(), bounds.end(), [&](const eng::UiBounds& b) { return inside(b, c); })) continue;
            // Vertices are numbered row by row: with m = 4, cell i = 1, j = 2 has a = 6, b = 7, cc
            // = 10 and cc + 1 = 11.
            int a = i * m + j, b = a + 1, cc = (i + 1) * m + j;
            mesh.addTriangle(cc, a, b);
            mesh.addTriangle(cc, b, cc + 1);
        }
}

// Returning false lets the tap pass to what lies beneath. Append targets are not tested, so the
// mask still swallows taps on them.
bool GuideMask::isRaycastLocationValid(eng::Vec2 screenPoint, const eng::Camera*) {
    for (auto& t : targets)
        if (eng::RectTransform* target = t.get())
            if (target->containsScreenPoint(screenPoint)) return false;
    return true;
}

void GuideMask::HideGuide() {
    for (const ContentInfo& c : guideContents) {
        eng::RectTransform* me = c.me.get();
        eng::SceneObject* parent = c.parent.get();
        if (!me || !parent) continue;
        me->setParent(&parent->transform(), true);
        // The index counts among the old parent's children, so it can be set only after the
        // element is back there.
        me->transform().setSiblingIndex(c.index);
    }
    guideContents.clear();
    appendTargets.clear();
    targets.clear();
    isHideGuide = true;
    object().world().destroy(&object());
}
