/*
 * Turns each frame's mouse and touch state into enter, exit, down, up, click and drag calls on
 * scene objects. A screen point is tested against the UI first and then against colliders, and the
 * event goes to the nearest object at or above the hit that has a matching handler. What a pointer
 * is doing is kept between frames in `pointers_`, under its finger id or -1 for the mouse. A press
 * records the targets that later moves and the release use; without one, both do nothing.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"

namespace eng {

namespace {
// Whether the handler is enabled is not looked at here but in sendTo(), so a disabled one still
// stops the climb and its parents do not get the event.
template <class H>
SceneObject* handlerObject(SceneObject* o) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        for (auto& c : o->components())
            if (dynamic_cast<H*>(c.get())) return o;
    return nullptr;
}
template <class H, class F>
void sendTo(SceneObject* o, F&& f) {
    if (!o) return;
    ObjectId id = o->id();
    // Handlers are gathered before the first call, since one that adds a component would change
    // the list being walked.
    std::vector<H*> hs;
    for (auto& c : o->components())
        if (auto* h = dynamic_cast<H*>(c.get())) hs.push_back(h);
    for (H* h : hs) {
        if (!o->world().resolve(id)) return;  // a handler destroyed the object
        auto* b = dynamic_cast<Behaviour*>(h);
        // Tested just before each call, so a handler can silence a later one on the same object by
        // disabling it.
        if (b && !b->isActiveAndEnabled()) continue;
        f(h);
    }
}
}  // namespace

std::vector<UiGraphicEntry> EventSystem::raycastUi(World& w, Vec2 p) const {
    std::vector<UiGraphicEntry> all, hits;
    w.ui().collect(w, all);
    // The list is in drawing order; walking it backwards puts the topmost graphic first, which
    // hit() relies on when it takes the front entry.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const UiGraphicEntry& e = *it;
        if (!e.raycaster || !e.raycastAllowed || !e.graphic->raycastTarget) continue;
        if (e.clipped && !e.clip.contains(p)) continue;
        if (!e.rect.contains(p) || !e.graphic->raycast(p, nullptr)) continue;
        hits.push_back(e);
    }
    return hits;
}

SceneObject* EventSystem::hit(World& w, Vec2 p, bool& ui) const {
    std::vector<UiGraphicEntry> hits = raycastUi(w, p);
    ui = !hits.empty();
    // Any UI hit hides the 3D scene behind it, even when the graphic has no handler.
    if (ui) return &hits.front().graphic->object();
    SceneObject* best = nullptr;
    float bestD = 0;
    for (Component* c : w.componentsOfType(PhysicsRaycaster::kTypeName)) {
        auto* cam = c->object().getComponent<Camera>();
        if (!cam || !c->object().activeInHierarchy()) continue;
        RaycastHit rh;
        // With several raycasting cameras the shortest hit wins, each distance being measured
        // along that camera's own ray.
        if (raycast(w, cam->screenPointToRay(p), cam->farClip, rh) && (!best || rh.distance < bestD)) {
            best = &rh.collider->object();
            bestD = rh.distance;
        }
    }
    return best;
}

SceneObject* EventSystem::pick(World& w, Vec2 p) const {
    bool ui = false;
    return hit(w, p, ui);
}

float EventSystem::dragThresholdPixels(const World& w) const {
    const InputState& in = const_cast<World&>(w).input();
    float shortSide = float(std::min(in.screenWidth(), in.screenHeight()));
    // Scales the threshold with the screen's short side: a threshold of 10 for a reference of 1000
    // becomes 20 pixels on a short side of 2000.
    return referenceShortSide > 0 && shortSide > 0 ? dragThreshold * shortSide / referenceShortSide : dragThreshold;
}

bool EventSystem::pointerOverUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.overUi;
}

void EventSystem::hover(World& w, int id, Vec2 p, bool leave) {
    Pointer& ptr = pointers_[id];
    bool ui = false;
    SceneObject* h = leave ? nullptr : hit(w, p, ui);
    // A leaving pointer does no hit test, so its last overUi answer stays.
    if (!leave) ptr.overUi = ui;
    PointerEvent e{p.x, p.y, 0, id};
    SceneObject* now = handlerObject<PointerEnterHandler>(h);
    SceneObject* before = ptr.hovered.get();
    if (now == before) return;
    sendTo<PointerExitHandler>(handlerObject<PointerExitHandler>(before), [&](PointerExitHandler* x) { x->onPointerExit(e); });
    // Looked up again because the exit handler may have changed the map. The new object is stored
    // before its enter call, so a nested hover at the same place sends nothing twice.
    pointers_[id].hovered = now;
    sendTo<PointerEnterHandler>(now, [&](PointerEnterHandler* x) { x->onPointerEnter(e); });
}

void EventSystem::press(World& w, int id, Vec2 p, int button) {
    bool ui = false;
    SceneObject* h = hit(w, p, ui);
    Pointer& ptr = pointers_[id];
    ptr.overUi = ui;
    ptr.pressed = true;
    ptr.moved = ptr.dragging = false;
    ptr.pressPosition = ptr.lastPosition = p;
    ptr.pressHit = h;
    // Each target is found separately, so one press can send down to a button and drags to a
    // parent that scrolls.
    ptr.downTarget = handlerObject<PointerDownHandler>(h);
    ptr.clickTarget = handlerObject<PointerClickHandler>(h);
    ptr.dragTarget = handlerObject<DragHandler>(h);
    PointerEvent e{p.x, p.y, button, id};
    sendTo<PointerDownHandler>(ptr.downTarget.get(), [&](PointerDownHandler* x) { x->onPointerDown(e); });
}

void EventSystem::move(World& w, int id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.pressed) return;
    Pointer& ptr = it->second;
    Vec2 d = p - ptr.pressPosition;
    // Once set, `moved` stays set until the next press: a pointer that wanders off and comes back
    // no longer clicks, even if nothing could be dragged.
    if (!ptr.moved && std::sqrt(d.x * d.x + d.y * d.y) >= dragThresholdPixels(w)) {
        ptr.moved = true;
        if (SceneObject* t = ptr.dragTarget.get()) {
            ptr.dragging = true;
            // lastPosition also follows moves below the threshold, so this delta is the latest
            // step, not the whole way from the press.
            DragEvent e{p, p - ptr.lastPosition, ptr.pressPosition, id};
            sendTo<BeginDragHandler>(handlerObject<BeginDragHandler>(t), [&](BeginDragHandler* x) { x->onBeginDrag(e); });
        }
    }
    Pointer& again = pointers_[id];  // handlers may have pressed other pointers
    // The move that begins a drag also sends its first onDrag; a resting pointer sends none.
    if (again.dragging && !(p == again.lastPosition)) {
        DragEvent e{p, p - again.lastPosition, again.pressPosition, id};
        sendTo<DragHandler>(again.dragTarget.get(), [&](DragHandler* x) { x->onDrag(e); });
    }
    pointers_[id].lastPosition = p;
}

void EventSystem::release(World& w, int id, Vec2 p, int button, bool canceled) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.pressed) return;
    // Takes in the last stretch first, so a release that jumps past the threshold counts as a drag
    // and not a click.
    move(w, id, p);
    // Works from a copy, as handlers may change the map; `pressed` is cleared before they run, so
    // a nested release of this pointer returns early.
    Pointer ptr = pointers_[id];
    pointers_[id].pressed = false;
    PointerEvent e{p.x, p.y, button, id};
    sendTo<PointerUpHandler>(ptr.downTarget.get(), [&](PointerUpHandler* x) { x->onPointerUp(e); });
    if (!canceled && !ptr.moved) {
        bool ui = false;
        // The handler objects are compared, not the raw hits: pressing a button's label and
        // releasing on its background still clicks.
        SceneObject* clickNow = handlerObject<PointerClickHandler>(hit(w, p, ui));
        SceneObject* pressed = ptr.clickTarget.get();
        if (pressed && pressed == clickNow)
            sendTo<PointerClickHandler>(pressed, [&](PointerClickHandler* x) { x->onPointerClick(e); });
    }
    // A canceled touch gets no click, but a drag it began is still ended.
    if (ptr.dragging) {
        DragEvent d{p, {0, 0}, ptr.pressPosition, id};
        sendTo<EndDragHandler>(handlerObject<EndDragHandler>(ptr.dragTarget.get()), [&](EndDragHandler* x) { x->onEndDrag(d); });
    }
    auto& left = pointers_[id];
    left.pressHit.reset();
    left.downTarget.reset();
    left.clickTarget.reset();
    left.dragTarget.reset();
    left.dragging = false;
}

void EventSystem::process(World& w) {
    InputState& in = w.input();
    Vec2 m = in.mousePosition();
    // A mouse that only follows a finger is the finger's ghost: the finger is the pointer.
    if (in.mouseFromTouch()) {
        ghost_ = true;
        ghostAt_ = m;
    } else if (ghost_ && m == ghostAt_ && !in.getMouseButtonDown(0)) {
        // still the ghost: the real mouse has not moved since
    } else {
        ghost_ = false;
        // The pointer arrives before it presses and leaves after it releases.
        if (in.getMouseButtonDown(0)) {
            hover(w, -1, m, false);
            press(w, -1, m, 0);
        } else if (in.getMouseButtonUp(0)) {
            release(w, -1, m, 0, false);
            hover(w, -1, m, false);
        } else {
            hover(w, -1, m, false);
            if (in.getMouseButton(0)) move(w, -1, m);
        }
    }
    for (int i = 0; i < in.touchCount(); ++i) {
        Touch t = in.getTouch(i);
        switch (t.phase) {
            case TouchPhase::Began:
                hover(w, t.fingerId, t.position, false);
                press(w, t.fingerId, t.position, 0);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                move(w, t.fingerId, t.position);
                hover(w, t.fingerId, t.position, false);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                release(w, t.fingerId, t.position, 0, t.phase == TouchPhase::Canceled);
                // A lifted finger hovers over nothing, so the exit call must go out before its
                // entry is erased. Erasing lets a reused finger id start without old state.
                hover(w, t.fingerId, t.position, true);
                pointers_.erase(t.fingerId);
                break;
        }
    }
}

}  // namespace eng
