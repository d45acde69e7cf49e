// The relay's five entry points share one rule: a greyed-out control says nothing;
// the event data stays behind, the relay itself is what listeners get.
#include "input/PointerHandler.h"

#include "engine/scene/SceneObject.h"

eng::Selectable* PointerHandler::GetSelectable() {
    if (!_selectable) _selectable = object().getComponent<eng::Selectable>();
    return _selectable.get();
}

void PointerHandler::relay(eng::Signal<PointerHandler*>& signal) {
    eng::Selectable* s = GetSelectable();
    if (s && !s->isInteractable()) return;
    if (signal.hasSubscribers()) signal(this);
}

void PointerHandler::onPointerClick(const eng::PointerEvent&) {
    relay(OnClick);
}
void PointerHandler::onPointerDown(const eng::PointerEvent&) {
    relay(OnDown);
}
void PointerHandler::onPointerUp(const eng::PointerEvent&) {
    relay(OnUp);
}
void PointerHandler::onPointerEnter(const eng::PointerEvent&) {
    relay(OnEnter);
}
void PointerHandler::onPointerExit(const eng::PointerEvent&) {
    relay(OnExit);
}
