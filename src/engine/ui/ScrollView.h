// ScrollView: drags its `content` element inside its viewport (this element, or
// `viewport`), horizontally and/or vertically, never past the content's edges.
// With `paged` the content comes to rest on whole pages of the viewport's size: on
// release it glides (in unscaled time) to the nearest page, or to the next one in
// the drag's direction once the drag went farther than `pageTurnFraction` of a
// page; setPage, nextPage and previousPage turn pages from code (arrow buttons).
// The content is expected to be a child of the viewport, laid out from its top-left
// corner; put a RectMask on the viewport to clip it. A tap on an entry inside still
// reaches the entry: only a press that moves past the drag threshold scrolls.
#pragma once
#include "engine/math/Vec.h"
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventSystem.h"

namespace eng {

class RectTransform;

class ScrollView : public Behaviour, public BeginDragHandler, public DragHandler, public EndDragHandler {
    ENG_COMPONENT(ScrollView, "ScrollView")
public:
    /// The element that moves.
    Ref<SceneObject> content;
    /// The visible window; unset: this object.
    Ref<SceneObject> viewport;
    bool horizontal = true;
    bool vertical = false;
    /// Rest on whole pages of the viewport's size.
    bool paged = false;
    /// Part of a page a drag must cover to turn to the next page on release.
    float pageTurnFraction = 0.15f;
    /// Seconds a glide to a page takes (unscaled time).
    float snapSeconds = 0.25f;

    template <class V>
    void fields(V& v) {
        v("content", content);
        v("viewport", viewport);
        v("horizontal", horizontal);
        v("vertical", vertical);
        v("paged", paged);
        v("pageTurnFraction", pageTurnFraction);
        v("snapSeconds", snapSeconds);
    }

    /// Raised with the new page index when the page changes (paged views).
    Signal<int> onPageChanged;

    /// Number of pages: the content's extent over the viewport's, rounded up; at least 1.
    int pageCount() const;
    /// The page the view rests on or glides to (0 first).
    int currentPage() const;
    /// Turns to page `i` (clamped), gliding unless `animate` is false.
    void setPage(int i, bool animate = true);
    /// One page on (to the right or down); nothing on the last.
    void nextPage() { setPage(currentPage() + 1); }
    /// One page back; nothing on the first.
    void previousPage() { setPage(currentPage() - 1); }
    /// How far the content is scrolled, 0 at the start and 1 at the end, per axis.
    Vec2 normalizedPosition() const;
    /// Scrolls to a normalized position at once.
    void setNormalizedPosition(Vec2 p);

    void onBeginDrag(const DragEvent& e) override;
    void onDrag(const DragEvent& e) override;
    void onEndDrag(const DragEvent& e) override;
    void update() override;

    ScrollView() = default;
    ScrollView(const ScrollView& o);

private:
    RectTransform* contentRect() const;
    RectTransform* viewRect() const;
    /// Scroll offset in viewport units: how far the content moved left (x) and up (y) from its start.
    Vec2 offset() const;
    /// The largest offset on each axis.
    Vec2 maxOffset() const;
    void moveTo(Vec2 offset);
    Vec2 pageOffset(int i) const;
    int page_ = 0;
    bool gliding_ = false;
    float glideT_ = 0;
    Vec2 glideFrom_, glideTo_;
    Vec2 dragStartOffset_;
    bool dragging_ = false;
};

}  // namespace eng
