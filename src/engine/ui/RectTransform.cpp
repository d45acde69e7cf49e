// Rectangles from anchors, kept in step with the Transform that carries the pivot.
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"

namespace eng {

namespace {

Vec2 mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

Vec2 screenSize(const Component& c) {
    const InputState& in = c.object().world().input();
    return {float(in.screenWidth()), float(in.screenHeight())};
}

/// A canvas that covers the screen by itself: no UI element above it.
const Canvas* screenCanvas(const RectTransform& r) {
    if (r.parentRect()) return nullptr;
    const Canvas* c = r.getComponent<Canvas>();
    return c && c->enabled() ? c : nullptr;
}

}  // namespace

// The cached pointer is used only while the parent's object id still matches, so re-parenting
// forces a new lookup. A null result is not trusted either: a parent that gains a RectTransform
// later is found on the next call.
RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    if (!p) return nullptr;
    ObjectId id = p->object().id();
    if (parentCache_ && parentCacheId_ == id) return parentCache_;
    parentCache_ = p->object().getComponent<RectTransform>();
    parentCacheId_ = id;
    return parentCache_;
}

UiRect RectTransform::parentRectNow() const {
    if (const RectTransform* p = parentRect()) return p->rect();
    Vec2 s = screenSize(*this);
    return {0, 0, s.x, s.y};  // in world pixels
}

UiRect RectTransform::rect() const {
    // An empty rectangle will do here, because rectIn takes a screen canvas's size from the screen
    // and never reads its argument.
    if (screenCanvas(*this)) return rectIn({});
    return rectIn(parentRectNow());
}

UiRect RectTransform::rectIn(const UiRect& p) const {
    Vec2 size;
    // With a 1920 x 1080 screen and a scale factor of 2, the canvas is 960 x 540 units. The lower
    // bound keeps a zero factor from dividing by zero.
    if (const Canvas* c = screenCanvas(*this)) size = screenSize(*this) / std::max(c->scaleFactor(), 1e-6f);
    else size = mul(anchorMax - anchorMin, p.size()) + sizeDelta;
    // The pivot is the origin of this frame: a 100 x 40 element with pivot (0.5, 0.5) gives {-50,
    // -20, 100, 40}.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// In a parent spanning x from -100 to 100, anchors 0.25 and 0.75 give -50 and 50, and a pivot of
// 0.5 picks 0 between them.
Vec2 RectTransform::anchorReference(const UiRect& p) const {
    Vec2 lo = p.min() + mul(anchorMin, p.size());
    Vec2 hi = p.min() + mul(anchorMax, p.size());
    return lo + mul(hi - lo, pivot);
}

void RectTransform::sync() const { syncIn(screenCanvas(*this) ? UiRect{} : parentRectNow()); }

void RectTransform::syncIn(const UiRect& pr) const {
    Transform& t = transform();
    Transform* parent = t.parent();
    uint32_t parentIndex = parent ? parent->object().id().index : 0;
    if (const Canvas* c = screenCanvas(*this)) {
        // The canvas covers the screen: its pivot sits at the same fraction of the screen.
        float sf = std::max(c->scaleFactor(), 1e-6f);
        Vec2 s = screenSize(*this);
        Vec3 parentScale = parent ? parent->lossyScale() : Vec3{1, 1, 1};
        // Dividing by the parent's scale cancels it, so the canvas ends up at `sf` pixels per unit
        // whatever it hangs under.
        t.setLocalScale({sf / std::max(parentScale.x, 1e-6f), sf / std::max(parentScale.y, 1e-6f), 1});
        t.setPosition({s.x * pivot.x, s.y * pivot.y, 0});
        t.setRotation(Quat());
        anchoredPos_ = {0, 0};
    } else {
        bool uiParent = parentRect() != nullptr;
        // The position must be in the same frame as `pr`: local under a UI parent, but world under
        // any other parent, where `pr` is the screen in pixels.
        Vec3 lp = uiParent || !parent ? t.localPosition() : t.position();
        Vec2 ref = anchorReference(pr);
        // This has to run before the target is written, or the outside move would be lost. With
        // the reference at 100 and 130 last written, a Transform now at 150 turns the offset from
        // 30 into 50.
        if (hasWritten_ && !(lp == written_)) anchoredPos_ = Vec2{lp.x, lp.y} - ref;  // moved by other code
        Vec3 target{ref.x + anchoredPos_.x, ref.y + anchoredPos_.y, lp.z};
        if (uiParent || !parent) t.setLocalPosition(target);
        else t.setPosition(target);  // placed in the screen through a parent that is not UI
    }
    // Read back from the Transform, in the same frame as `lp` above, because the next sync
    // compares exactly and a rounded conversion would otherwise pass for a move.
    written_ = parentRect() || !parent ? t.localPosition() : t.position();
    hasWritten_ = true;
    writtenParent_ = parentIndex;
}

void RectTransform::syncChain() const {
    if (const RectTransform* p = parentRect()) p->syncChain();
    sync();
}

Vec2 RectTransform::anchoredPosition() const {
    syncChain();
    return anchoredPos_;
}

// On a screen canvas the value does not last, since the sync puts the offset back to zero.
void RectTransform::setAnchoredPosition(Vec2 p) {
    syncChain();
    anchoredPos_ = p;
    hasWritten_ = false;  // this value wins over the Transform
    sync();
}

// Growing or shrinking moves the pivot by its share of the change. With width 100 and pivot 0.5,
// moving the left edge by 10 gives width 90 and shifts the pivot by 5, so the right edge stays at
// 50.
void RectTransform::setOffsetMin(Vec2 o) {
    Vec2 d = o - offsetMin();
    sizeDelta -= d;
    setAnchoredPosition(anchoredPosition() + mul(d, Vec2{1 - pivot.x, 1 - pivot.y}));
}

void RectTransform::setOffsetMax(Vec2 o) {
    Vec2 d = o - offsetMax();
    sizeDelta += d;
    setAnchoredPosition(anchoredPosition() + mul(d, pivot));
}

// In a parent 200 wide with anchors 0 and 1, a size of 150 stores a delta of -50. The anchored
// position is untouched, so the element resizes around its pivot.
void RectTransform::setSizeWithCurrentAnchors(RectAxis axis, float size) {
    int a = int(axis);
    UiRect p = parentRectNow();
    float span = a == 0 ? (anchorMax.x - anchorMin.x) * p.width : (anchorMax.y - anchorMin.y) * p.height;
    (a == 0 ? sizeDelta.x : sizeDelta.y) = size - span;
}

void RectTransform::setInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    bool vertical = edge == RectEdge::Top || edge == RectEdge::Bottom;
    bool far = edge == RectEdge::Top || edge == RectEdge::Right;
    float anchor = far ? 1.0f : 0.0f;
    // Read before the anchors change, so a moved Transform is still measured against the old ones;
    // the other axis keeps this value.
    Vec2 pos = anchoredPosition();
    if (vertical) {
        anchorMin.y = anchorMax.y = anchor;
        sizeDelta.y = size;
        // From the top edge, inset 10, size 40 and pivot 0.5 give -30; from the bottom edge they
        // give 30.
        pos.y = far ? -inset - size * (1 - pivot.y) : inset + size * pivot.y;
    } else {
        anchorMin.x = anchorMax.x = anchor;
        sizeDelta.x = size;
        pos.x = far ? -inset - size * (1 - pivot.x) : inset + size * pivot.x;
    }
    setAnchoredPosition(pos);
}

std::array<Vec3, 4> RectTransform::localCorners() const {
    UiRect r = rect();
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.y + r.height, 0}, Vec3{r.x + r.width, r.y + r.height, 0},
            Vec3{r.x + r.width, r.y, 0}};
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
    // localToWorld goes through the ancestors, so their Transforms must be up to date before the
    // matrix is read.
    syncChain();
    Mat4 m = transform().localToWorld();
    std::array<Vec3, 4> c = localCorners();
    for (Vec3& p : c) p = m.transformPoint(p);
    return c;
}

ScreenRect RectTransform::screenRect() const {
    std::array<Vec3, 4> c = worldCorners();
    ScreenRect s{{c[0].x, c[0].y}, {c[0].x, c[0].y}};
    for (const Vec3& p : c) {
        s.min = {std::min(s.min.x, p.x), std::min(s.min.y, p.y)};
        s.max = {std::max(s.max.x, p.x), std::max(s.max.y, p.y)};
    }
    return s;
}

UiBounds RectTransform::boundsRelativeTo(const Transform& relativeTo, const RectTransform& child) {
    // Done before the inverse is taken, which would otherwise come from a stale Transform; the
    // child syncs its own chain in worldCorners.
    if (auto* r = relativeTo.object().getComponent<RectTransform>()) r->syncChain();
    Mat4 inv = relativeTo.worldToLocal();
    std::array<Vec3, 4> c = child.worldCorners();
    UiBounds b{inv.transformPoint(c[0]), inv.transformPoint(c[0])};
    for (const Vec3& w : c) {
        Vec3 p = inv.transformPoint(w);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

void RectTransform::setParent(Transform* parent, bool worldPositionStays) {
    syncChain();
    // The new parent is synced as well, since the kept world position is turned into a local one
    // against its Transform. The child's next sync then derives its anchored position from that.
    if (parent)
        if (auto* p = parent->object().getComponent<RectTransform>()) p->syncChain();
    transform().setParent(parent, worldPositionStays);
}

}  // namespace eng
