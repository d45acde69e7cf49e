// The per-frame lists of what a stage must visit: behaviours awaiting their start,
// those with update hooks, emitters with something alive, playing sources. What has
// nothing to do leaves its list and costs nothing per frame; it joins again when
// woken. Joining and leaving are O(1): a member keeps its place in a VisitSlot, and
// leaving moves the last member into the gap. The creation order (component serial)
// is restored before a walk, and only when the list changed since the last one.
//
// A walk visits the members in creation order, as a walk over every component would
// reach them: one that joins during the walk is visited if it comes after the one
// being visited (and was created before the walk began), one that leaves before its
// turn is not. Nobody is visited twice in one walk.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

class Component;
class VisitList;

/// A component's place in one VisitList. A copy starts outside any list; a member
/// that is destroyed leaves its list by itself.
class VisitSlot {
public:
    VisitSlot() = default;
    VisitSlot(const VisitSlot&) {}
    VisitSlot& operator=(const VisitSlot&) { return *this; }
    ~VisitSlot() { leave(); }
    bool listed() const { return list_ != nullptr; }
    /// Leaves the list it is in, if any.
    void leave();

private:
    friend class VisitList;
    VisitList* list_ = nullptr;
    size_t index_ = 0;
};

class VisitList {
public:
    VisitList() = default;
    VisitList(const VisitList&) = delete;
    VisitList& operator=(const VisitList&) = delete;
    ~VisitList();

    /// Adds `c` (whose place is `slot`); a member already is one. `extra` is handed to
    /// a walk's function that takes it (say, the member seen as another of its bases).
    void join(Component& c, VisitSlot& slot, void* extra = nullptr);
    void leave(VisitSlot& slot);
    /// Members now.
    size_t size() const { return items_.size() - holes_; }
    bool empty() const { return size() == 0; }

    /// Calls `f(Component&)` or `f(Component&, void* extra)` for each member in creation order, skipping those created
    /// at or after serial `below`; `f` may join and leave members, itself included.
    template <class F>
    void walk(F&& f, uint64_t below = UINT64_MAX);

private:
    struct Entry {
        Component* c;
        void* extra;
        VisitSlot* slot;
        uint64_t serial;
        bool seen;
    };
    void prepare();
    void finish(size_t walked);
    /// Index of the unseen joiner (past `from`) with the smallest serial in (after, before), or npos.
    size_t nextJoiner(size_t from, uint64_t after, uint64_t before) const;
    template <class F>
    void walkNested(F&& f, uint64_t below);
    template <class F>
    static void call(F& f, Component& c, void* extra) {
        if constexpr (std::is_invocable_v<F&, Component&, void*>)
            f(c, extra);
        else
            f(c);
    }

    std::vector<Entry> items_;
    size_t holes_ = 0;      // entries left during a walk, removed after it
    bool sorted_ = true;
    int walking_ = 0;
};

template <class F>
void VisitList::walk(F&& f, uint64_t below) {
    if (walking_) {
        walkNested(f, below);
        return;
    }
    prepare();
    ++walking_;
    const size_t n = items_.size();
    uint64_t cursor = 0;
    auto visit = [&](size_t i) {
        items_[i].seen = true;
        cursor = items_[i].serial;
        if (Component* c = items_[i].c) call(f, *c, items_[i].extra);
    };
    for (size_t i = 0; i < n; ++i) {
        const uint64_t s = items_[i].serial;
        if (s >= below) break;
        // members that joined behind us but come before this one in creation order
        for (size_t j; items_.size() > n && (j = nextJoiner(n, cursor, s)) != size_t(-1);) visit(j);
        if (items_[i].c) visit(i);
    }
    for (size_t j; items_.size() > n && (j = nextJoiner(n, cursor, below)) != size_t(-1);) visit(j);
    --walking_;
    finish(n);
}

template <class F>
void VisitList::walkNested(F&& f, uint64_t below) {
    // Rare (a hook walking a list its own stage walks): while the outer walk runs,
    // entries never move, so indices stay good.
    std::vector<std::pair<uint64_t, size_t>> order;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].c && items_[i].serial < below) order.push_back({items_[i].serial, i});
    std::sort(order.begin(), order.end());
    for (auto [serial, i] : order)
        if (Component* c = items_[i].c; c && items_[i].serial == serial) call(f, *c, items_[i].extra);
}

}  // namespace eng
