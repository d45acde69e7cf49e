// The catalogue's pages: the entries stand in a grid that fills column by column, two
// columns to a page; the pager slides the grid a page at a time, by the arrow buttons
// or by a drag across the viewport (it snaps to the nearest page on release, or to
// the next one after a quick flick), and shows "page / pages". Inactive entries take
// no room, so the page count follows what is shown.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class CataloguePager : public eng::Behaviour,
                       public eng::BeginDragHandler,
                       public eng::DragHandler,
                       public eng::EndDragHandler {
    ENG_COMPONENT(CataloguePager, "CataloguePager")
public:
    eng::Ref<eng::RectTransform> content;
    eng::Ref<eng::Button> btn_prev;
    eng::Ref<eng::Button> btn_next;
    eng::Ref<eng::Text> pageText;
    /// Canvas units from one page to the next.
    float pageWidth = 540;
    int entriesPerPage = 6;

    template <class V>
    void fields(V& v) {
        v("content", content);
        v("btn_prev", btn_prev);
        v("btn_next", btn_next);
        v("pageText", pageText);
        v("pageWidth", pageWidth);
        v("entriesPerPage", entriesPerPage);
        v.state("page", page_);
    }

    int page() const { return page_; }
    int pageCount() const;
    /// Slides to page `p` (0-based, clamped).
    void ShowPage(int p);

    void start() override;
    void update() override;
    void onBeginDrag(const eng::DragEvent& e) override;
    void onDrag(const eng::DragEvent& e) override;
    void onEndDrag(const eng::DragEvent& e) override;

private:
    float scale() const;
    int page_ = 0;
    bool dragging_ = false;
    float dragStartX_ = 0;
    float x_ = 0;  // the content's position now, canvas units
};
