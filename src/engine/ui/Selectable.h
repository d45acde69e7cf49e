// The base of interactive UI controls (buttons, toggles): whether the control takes
// input now. Controls derive from it, so a lookup of Selectable finds any of them.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class Selectable : public Behaviour {
    ENG_COMPONENT(Selectable, "Selectable")
public:
    /// False greys the control out: it ignores the pointer.
    bool interactable = true;

    template <class V>
    void fields(V& v) {
        v("interactable", interactable);
    }

    /// Whether the control reacts to the pointer now.
    virtual bool isInteractable() const { return interactable; }
};

}  // namespace eng
