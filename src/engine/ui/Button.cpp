/*
 * Passes clicks on to button handlers and flips toggles, both only while the control is active,
 * enabled and interactable; a toggle's graphic follows its value in the late update.
 */
#include "engine/ui/Button.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Toggle.h"

namespace eng {

void Button::press() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    if (onClick.hasSubscribers()) onClick();
}

void Button::onPointerClick(const PointerEvent&) { press(); }

void Toggle::setIsOn(bool on, bool notify) {
    // Setting the present value again notifies nobody.
    if (isOn == on) return;
    isOn = on;
    if (notify && onValueChanged.hasSubscribers()) onValueChanged(on);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    setIsOn(!isOn);
}

void Toggle::lateUpdate() {
    Selectable::lateUpdate();
    SceneObject* o = graphic.get();
    Graphic* g = o ? o->getComponent<Graphic>() : nullptr;
    if (g && g->enabled() != isOn) g->setEnabled(isOn);
}

}  // namespace eng
