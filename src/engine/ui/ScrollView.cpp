/*
 * Turns drags, page turns and normalized positions into shifts of the content's anchored position.
 * No scroll position is stored: offset() measures it from the live rectangles, and every scroll
 * goes through moveTo, which clamps the target and applies the difference. A drag runs
 * onBeginDrag, onDrag, onEndDrag; in a paged view the end picks a page for setPage, which jumps or
 * starts a glide that update() advances. A new drag cancels a running glide, so the two never move
 * the content at once.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Tween.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace eng {

// Copies the settings only. The copy starts on page 0 with no drag or glide under way, and
// handlers of onPageChanged stay with the original.
ScrollView::ScrollView(const ScrollView& o)
    : Behaviour(o),
      content(o.content),
      viewport(o.viewport),
      horizontal(o.horizontal),
      vertical(o.vertical),
      paged(o.paged),
      pageTurnFraction(o.pageTurnFraction),
      snapSeconds(o.snapSeconds) {}

RectTransform* ScrollView::contentRect() const {
    SceneObject* o = content.get();
    return o ? o->getComponent<RectTransform>() : nullptr;
}

RectTransform* ScrollView::viewRect() const {
    SceneObject* o = viewport.get();
    return (o ? o : &object())->getComponent<RectTransform>();
}

// Compares left and top edges in the viewport's frame. If the view's left edge is at 0 and the
// content's at -30, x is 30; content whose top is 40 above the view's top gives y 40.
Vec2 ScrollView::offset() const {
    RectTransform *c = contentRect(), *v = viewRect();
    if (!c || !v) return {};
    UiBounds b = RectTransform::boundsRelativeTo(v->transform(), *c);
    UiRect r = v->rect();
    return {r.x - b.min.x, b.max.y - (r.y + r.height)};
}

// Content smaller than the view gives 0, not a negative number, which also keeps the ranges moveTo
// passes to std::clamp valid.
Vec2 ScrollView::maxOffset() const {
    RectTransform *c = contentRect(), *v = viewRect();
    if (!c || !v) return {};
    UiBounds b = RectTransform::boundsRelativeTo(v->transform(), *c);
    UiRect r = v->rect();
    return {std::max(0.0f, (b.max.x - b.min.x) - r.width), std::max(0.0f, (b.max.y - b.min.y) - r.height)};
}

void ScrollView::moveTo(Vec2 target) {
    RectTransform* c = contentRect();
    if (!c) return;
    Vec2 hi = maxOffset();
    target = {std::clamp(target.x, 0.0f, hi.x), std::clamp(target.y, 0.0f, hi.y)};
    Vec2 now = offset();
    // An axis that is switched off gets a zero step, so the content keeps its place there.
    Vec2 d{horizontal ? target.x - now.x : 0, vertical ? target.y - now.y : 0};
    // Content moves left as the offset grows along x, up as it grows along y.
    c->setAnchoredPosition(c->anchoredPosition() + Vec2{-d.x, d.y});
}

int ScrollView::pageCount() const {
    RectTransform *c = contentRect(), *v = viewRect();
    if (!c || !v) return 1;
    UiBounds b = RectTransform::boundsRelativeTo(v->transform(), *c);
    UiRect r = v->rect();
    float extent = horizontal ? b.max.x - b.min.x : b.max.y - b.min.y;
    float view = horizontal ? r.width : r.height;
    if (view <= 0) return 1;
    // The 0.01 absorbs rounding in the layout: content 300.5 wide in a view of 100 is 3 pages, not
    // 4.
    return std::max(1, int(std::ceil(extent / view - 0.01f)));
}

int ScrollView::currentPage() const { return std::clamp(page_, 0, pageCount() - 1); }

// Not limited to maxOffset: with content 250 wide in a view of 100, page 2 asks for 200 and moveTo
// stops at 150.
Vec2 ScrollView::pageOffset(int i) const {
    RectTransform* v = viewRect();
    UiRect r = v ? v->rect() : UiRect{};
    return horizontal ? Vec2{float(i) * r.width, 0} : Vec2{0, float(i) * r.height};
}

void ScrollView::setPage(int i, bool animate) {
    int n = std::clamp(i, 0, pageCount() - 1);
    bool changed = n != page_;
    page_ = n;
    Vec2 target = pageOffset(n);
    if (animate && snapSeconds > 0) {
        gliding_ = true;
        glideT_ = 0;
        glideFrom_ = offset();
        glideTo_ = target;
    } else {
        gliding_ = false;
        moveTo(target);
    }
    // Raised last, so a handler already sees the new page and may turn the page again.
    if (changed && onPageChanged.hasSubscribers()) onPageChanged(n);
}

Vec2 ScrollView::normalizedPosition() const {
    Vec2 o = offset(), hi = maxOffset();
    return {hi.x > 0 ? o.x / hi.x : 0, hi.y > 0 ? o.y / hi.y : 0};
}

void ScrollView::setNormalizedPosition(Vec2 p) {
    Vec2 hi = maxOffset();
    gliding_ = false;
    moveTo({p.x * hi.x, p.y * hi.y});
}

void ScrollView::onBeginDrag(const DragEvent& e) {
    gliding_ = false;
    dragging_ = true;
    dragStartOffset_ = offset();
    // Applies the distance covered since the press at once, without waiting for the next drag
    // event.
    onDrag({e.position, e.position - e.pressPosition, e.pressPosition, e.pointerId});
}

void ScrollView::onDrag(const DragEvent& e) {
    if (!dragging_) return;
    RectTransform* v = viewRect();
    float scale = v ? std::max(v->transform().lossyScale().x, 1e-6f) : 1.0f;  // pixels per viewport unit
    Vec2 moved = (e.position - e.pressPosition) / scale;
    // Measured from the press rather than summed per event, so clamping at an edge leaves no
    // drift. At scale 2, a drag 100 pixels left adds 50 to x.
    moveTo(dragStartOffset_ + Vec2{-moved.x, moved.y});
}

void ScrollView::onEndDrag(const DragEvent&) {
    dragging_ = false;
    if (!paged) return;
    RectTransform* v = viewRect();
    UiRect r = v ? v->rect() : UiRect{};
    float page = horizontal ? r.width : r.height;
    if (page <= 0) return;
    float now = horizontal ? offset().x : offset().y;
    float start = horizontal ? dragStartOffset_.x : dragStartOffset_.y;
    int from = int(std::lround(start / page));
    int to = int(std::lround(now / page));
    // With pages of 100 and a fraction of 0.15, a drag from 100 to 120 still rounds to page 1, but
    // 20 exceeds 15, so it turns to page 2.
    if (to == from && std::fabs(now - start) > page * pageTurnFraction) to = from + (now > start ? 1 : -1);
    setPage(to);
}

void ScrollView::update() {
    if (!gliding_) return;
    glideT_ += object().world().clock().unscaledDeltaTime;
    // snapSeconds may have become 0 during the glide; the content then jumps to the end instead of
    // dividing by zero.
    float f = snapSeconds > 0 ? std::min(glideT_ / snapSeconds, 1.0f) : 1.0f;
    float k = evaluateEase(Ease::OutQuad, f);
    moveTo(glideFrom_ + (glideTo_ - glideFrom_) * k);
    if (f >= 1) gliding_ = false;
}

}  // namespace eng
