#include "engine/ui/EventSystem.h"

#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {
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
    std::vector<H*> hs;
    for (auto& c : o->components())
        if (auto* h = dynamic_cast<H*>(c.get())) hs.push_back(h);
    for (H* h : hs) {
        if (!o->world().resolve(id)) return;
        auto* b = dynamic_cast<Behaviour*>(h);
        if (b && !b->isActiveAndEnabled()) continue;
        f(h);
    }
}
}  // namespace

SceneObject* EventSystem::pick(World& w, Vec2 p) const {
    if (RectTransform* ui = RectTransform::hitTest(w, p)) return &ui->object();
    SceneObject* best = nullptr;
    float bestD = 0;
    for (Component* c : w.componentsOfType(PhysicsRaycaster::kTypeName)) {
        auto* cam = c->object().getComponent<Camera>();
        if (!cam || !c->object().activeInHierarchy()) continue;
        RaycastHit hit;
        if (raycast(w, cam->screenPointToRay(p), cam->farClip, hit) && (!best || hit.distance < bestD)) {
            best = &hit.collider->object();
            bestD = hit.distance;
        }
    }
    return best;
}

void EventSystem::press(World& w, int id, Vec2 p, int button) {
    SceneObject* hit = pick(w, p);
    PointerEvent e{p.x, p.y, button, id};
    Pointer& ptr = pointers_[id];
    ptr.pressed = handlerObject<PointerClickHandler>(hit);
    sendTo<PointerDownHandler>(handlerObject<PointerDownHandler>(hit), [&](PointerDownHandler* h) { h->onPointerDown(e); });
}

void EventSystem::release(World& w, int id, Vec2 p, int button) {
    SceneObject* hit = pick(w, p);
    PointerEvent e{p.x, p.y, button, id};
    Pointer& ptr = pointers_[id];
    sendTo<PointerUpHandler>(handlerObject<PointerUpHandler>(hit), [&](PointerUpHandler* h) { h->onPointerUp(e); });
    SceneObject* clickTarget = handlerObject<PointerClickHandler>(hit);
    SceneObject* pressed = ptr.pressed.get();
    ptr.pressed.reset();
    if (pressed && pressed == clickTarget)
        sendTo<PointerClickHandler>(pressed, [&](PointerClickHandler* h) { h->onPointerClick(e); });
}

void EventSystem::hover(World& w, int id, Vec2 p) {
    SceneObject* hit = pick(w, p);
    PointerEvent e{p.x, p.y, 0, id};
    Pointer& ptr = pointers_[id];
    SceneObject* now = handlerObject<PointerEnterHandler>(hit);
    SceneObject* before = ptr.hovered.get();
    if (now == before) return;
    sendTo<PointerExitHandler>(handlerObject<PointerExitHandler>(before), [&](PointerExitHandler* h) { h->onPointerExit(e); });
    ptr.hovered = now;
    sendTo<PointerEnterHandler>(now, [&](PointerEnterHandler* h) { h->onPointerEnter(e); });
}

void EventSystem::process(World& w) {
    InputState& in = w.input();
    Vec2 m = in.mousePosition();
    // The pointer arrives before it presses: enter, then down.
    hover(w, -1, m);
    // A touch that drives the mouse is pressed through its finger below.
    if (!in.mouseFromTouch()) {
        if (in.getMouseButtonDown(0)) press(w, -1, m, 0);
        if (in.getMouseButtonUp(0)) release(w, -1, m, 0);
    }
    for (const Touch& t : in.touches()) {
        if (t.phase == TouchPhase::Began) press(w, t.fingerId, t.position, 0);
        if (t.phase == TouchPhase::Ended) release(w, t.fingerId, t.position, 0);
        if (t.phase == TouchPhase::Canceled) pointers_.erase(t.fingerId);
    }
}

}  // namespace eng
