// Trigger overlaps: once per frame every pair of overlapping colliders of which at
// least one is a trigger gets enter (first frame), stay (every frame, enter
// included) and exit (the first frame they no longer overlap, or one is gone) on
// the behaviours of both objects that take trigger notices.
//
// Only pairs with a listening side are tested: many objects that stand in one place
// and ignore each other (pieces left at one spawn point) would otherwise cost the square
// of their number every frame. While no handler listens, the colliders are not even
// gathered: a frame asks the handlers only.
#pragma once
#include <cstdint>
#include <set>
#include <utility>

#include "engine/scene/Ref.h"
#include "engine/scene/VisitList.h"

namespace eng {

class World;
class Collider;

/// Implemented by behaviours that want trigger notices about their object's colliders.
class TriggerHandler {
public:
    virtual ~TriggerHandler() = default;
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    /// False while no notice would change anything; the object's pairs are then tested
    /// only when the other side listens, and may start as fresh (enter) when it listens again.
    virtual bool listensForTriggers() const { return true; }

private:
    friend class TriggerSystem;
    VisitSlot handlerSlot_;  // in the trigger system's handlers
};

/// True when the two colliders' volumes intersect (boxes as oriented boxes).
bool collidersOverlap(const Collider& a, const Collider& b);

class TriggerSystem {
public:
    /// Runs in the frame's trigger stage.
    void step(World& w);
    /// A handler attached to a scene object (the world adds each one).
    void addHandler(Component& c, TriggerHandler& h) { handlers_.join(c, h.handlerSlot_, &h); }

private:
    struct Pair {
        RefBase a, b;
        bool operator<(const Pair& o) const {
            auto key = [](const RefBase& r) { return std::make_pair(r.component, r.object.index); };
            return std::make_pair(key(a), key(b)) < std::make_pair(key(o.a), key(o.b));
        }
    };
    std::set<Pair> touching_;
    VisitList handlers_;
};

}  // namespace eng
