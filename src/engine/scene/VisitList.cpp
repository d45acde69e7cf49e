#include "engine/scene/VisitList.h"

#include "engine/scene/Component.h"

namespace eng {

void VisitSlot::leave() {
    if (list_) list_->leave(*this);
}

VisitList::~VisitList() {
    for (Entry& e : items_)
        if (e.c) e.slot->list_ = nullptr;
}

void VisitList::join(Component& c, VisitSlot& slot, void* extra) {
    if (slot.list_) return;
    slot.list_ = this;
    slot.index_ = items_.size();
    // A joiner during a walk is seen only once the walk reaches its place.
    items_.push_back({&c, extra, &slot, c.serial(), false});
    if (items_.size() > 1 && items_[items_.size() - 2].serial > c.serial()) sorted_ = false;
}

void VisitList::leave(VisitSlot& slot) {
    if (slot.list_ != this) return;
    const size_t i = slot.index_;
    slot.list_ = nullptr;
    if (walking_) {
        // Entries must not move under a walk: leave a hole.
        items_[i].c = nullptr;
        ++holes_;
        return;
    }
    if (i + 1 != items_.size()) {
        items_[i] = items_.back();
        items_[i].slot->index_ = i;
        sorted_ = false;
    }
    items_.pop_back();
}

void VisitList::prepare() {
    if (holes_) finish(items_.size());
    if (sorted_) return;
    std::sort(items_.begin(), items_.end(), [](const Entry& a, const Entry& b) { return a.serial < b.serial; });
    for (size_t i = 0; i < items_.size(); ++i) items_[i].slot->index_ = i;
    sorted_ = true;
}

void VisitList::finish(size_t walked) {
    if (items_.size() > walked) sorted_ = false;
    if (!holes_) return;
    size_t out = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].c) continue;
        items_[out] = items_[i];
        items_[out].slot->index_ = out;
        ++out;
    }
    items_.resize(out);
    holes_ = 0;
    // Removing holes keeps the order; a sorted prefix followed by joiners is not sorted.
}

size_t VisitList::nextJoiner(size_t from, uint64_t after, uint64_t before) const {
    size_t best = size_t(-1);
    for (size_t j = from; j < items_.size(); ++j) {
        const Entry& e = items_[j];
        if (!e.c || e.seen || e.serial <= after || e.serial >= before) continue;
        if (best == size_t(-1) || e.serial < items_[best].serial) best = j;
    }
    return best;
}

}  // namespace eng
