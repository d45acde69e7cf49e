/*
 * Keeps a page number and eases the content's x towards minus that number times `pageWidth`. The
 * buttons and the end of a drag only change the number, through ShowPage; update() clamps it
 * again, moves the content and refreshes the arrows and label. While a drag lasts, onDrag sets
 * `x_` and the easing stands still.
 */
#include "ui/CataloguePager.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"

int CataloguePager::pageCount() const {
    const eng::RectTransform* c = content.get();
    if (!c || entriesPerPage <= 0) return 1;
    int shown = 0;
    for (int i = 0; i < c->transform().childCount(); ++i)
        if (c->transform().getChild(i)->object().activeSelf()) ++shown;
    // Rounds up: 7 shown entries at 6 a page give (7 + 5) / 6 = 2 pages. The floor of 1 keeps the
    // clamps to pageCount() - 1 valid for an empty list.
    return std::max(1, (shown + entriesPerPage - 1) / entriesPerPage);
}

void CataloguePager::ShowPage(int p) { page_ = std::clamp(p, 0, pageCount() - 1); }

float CataloguePager::scale() const {
    eng::Canvas* c = eng::Canvas::of(object());
    return c ? std::max(1e-6f, c->scaleFactor()) : 1.0f;
}

void CataloguePager::start() {
    eng::Ref<CataloguePager> self(this);
    if (eng::Button* b = btn_prev.get())
        b->onClick.subscribe([self] {
            if (CataloguePager* p = self.get()) p->ShowPage(p->page_ - 1);
        });
    if (eng::Button* b = btn_next.get())
        b->onClick.subscribe([self] {
            if (CataloguePager* p = self.get()) p->ShowPage(p->page_ + 1);
        });
    if (eng::RectTransform* c = content.get()) x_ = c->anchoredPosition().x;
}

void CataloguePager::update() {
    eng::RectTransform* c = content.get();
    if (!c) return;
    const int n = pageCount();
    // Entries may have been hidden since the last frame, leaving the page past the end.
    page_ = std::clamp(page_, 0, n - 1);
    if (!dragging_) {
        // Eases towards the page in real time, so a paused game still pages.
        float target = -page_ * pageWidth;
        // The exponential ties the step to elapsed time, not to the frame count: a 0.05 s frame
        // covers about half of the remaining way.
        float k = 1 - std::exp(-14.0f * eng::world().clock().unscaledDeltaTime);
        x_ += (target - x_) * k;
        if (std::fabs(target - x_) < 0.5f) x_ = target;
    }
    c->setAnchoredPosition({x_, c->anchoredPosition().y});
    if (eng::Button* b = btn_prev.get()) b->interactable = page_ > 0;
    if (eng::Button* b = btn_next.get()) b->interactable = page_ < n - 1;
    if (eng::Text* t = pageText.get()) {
        std::string label = std::to_string(page_ + 1) + " / " + std::to_string(n);
        if (t->text != label) t->text = std::move(label);
    }
}

void CataloguePager::onBeginDrag(const eng::DragEvent&) {
    dragging_ = true;
    dragStartX_ = x_;
}

void CataloguePager::onDrag(const eng::DragEvent& e) {
    const float maxX = 0, minX = -(pageCount() - 1) * pageWidth;
    // Leaves a quarter page of slack past both ends: 3 pages of 540 allow -1215 to 135.
    x_ = std::clamp(x_ + e.delta.x / scale(), minX - pageWidth * 0.25f, maxX + pageWidth * 0.25f);
}

void CataloguePager::onEndDrag(const eng::DragEvent&) {
    dragging_ = false;
    const float moved = x_ - dragStartX_;
    // From page 0, a drag to x = -100 rounds to page 0, but 100 exceeds 81 (15% of 540), so the
    // page becomes 1.
    int p = int(std::lround(-x_ / pageWidth));
    // A short drag still turns the page the way it went.
    if (p == page_ && std::fabs(moved) > pageWidth * 0.15f) p += moved < 0 ? 1 : -1;
    ShowPage(p);
}
