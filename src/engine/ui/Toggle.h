// Toggle: a control that flips on and off with each tap and shows its `graphic`
// (a checkmark) only while on. Handlers hear the new value on every change.
#pragma once
#include "engine/runtime/Signal.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace eng {

class Graphic;

class Toggle : public Selectable, public PointerClickHandler {
    ENG_COMPONENT(Toggle, "Toggle")
public:
    bool isOn = true;
    /// The object whose graphic shows while on and hides while off.
    Ref<SceneObject> graphic;
    /// Called with the new value whenever it changes.
    Signal<bool> onValueChanged;

    template <class V>
    void fields(V& v) {
        selectableFields(v);
        v("isOn", isOn);
        v("graphic", graphic);
    }
    /// Sets the value; handlers hear it when it changed and `notify` is true.
    void setIsOn(bool on, bool notify = true);
    void onPointerClick(const PointerEvent& e) override;
    void lateUpdate() override;

    Toggle() = default;
    Toggle(const Toggle& o) : Selectable(o), isOn(o.isOn), graphic(o.graphic) {}
};

}  // namespace eng
