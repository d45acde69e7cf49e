/*
 * Derives a control's look from its interactability and two pointer flags. The pointer handlers
 * only record flags; lateUpdate works out the state afresh and writes the matching tint, so no
 * setter has to refresh the look.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace eng {

bool Selectable::isInteractable() const { return interactable && CanvasGroup::allowsInteraction(object()); }

// The order is the priority: disabled hides a held press, and a press hides hovering.
SelectionState Selectable::currentState() const {
    if (!isInteractable()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    if (hovered_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// A set target without a Graphic yields nullptr; it does not fall back to this object.
Graphic* Selectable::tintTarget() const {
    if (SceneObject* o = targetGraphic.get()) return o->getComponent<Graphic>();
    return getComponent<Graphic>();
}

void Selectable::onPointerDown(const PointerEvent&) {
    if (isInteractable()) pressed_ = true;
}
void Selectable::onPointerUp(const PointerEvent&) { pressed_ = false; }
void Selectable::onPointerEnter(const PointerEvent&) { hovered_ = true; }
void Selectable::onPointerExit(const PointerEvent&) {
    hovered_ = false;
}

void Selectable::lateUpdate() {
    Graphic* g = tintTarget();
    if (!g) return;
    switch (currentState()) {
        case SelectionState::Normal: g->setTint(normalColor); break;
        case SelectionState::Highlighted: g->setTint(highlightedColor); break;
        case SelectionState::Pressed: g->setTint(pressedColor); break;
        case SelectionState::Disabled: g->setTint(disabledColor); break;
    }
}

// Forgets the pointer, so a press or hover from before does not show after enabling again.
void Selectable::onDisable() {
    hovered_ = pressed_ = false;
    if (Graphic* g = tintTarget()) g->setTint(normalColor);
}

}  // namespace eng
