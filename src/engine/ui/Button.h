// Button: a control whose tap runs its handlers. A tap is a press and a release on
// the button with the pointer moving less than the event system's drag threshold;
// a greyed-out button (not interactable) does nothing.
#pragma once
#include "engine/runtime/Signal.h"
#include "engine/ui/Selectable.h"

namespace eng {

class Button : public Selectable, public PointerClickHandler {
    ENG_COMPONENT(Button, "Button")
public:
    /// The tap handlers, called in subscription order.
    Signal<> onClick;

    template <class V>
    void fields(V& v) {
        selectableFields(v);
    }
    /// Runs the tap handlers as a tap would (nothing while not interactable).
    void press();
    void onPointerClick(const PointerEvent& e) override;

    Button() = default;
    /// A copy gets no handlers: they belong to the code that added them.
    Button(const Button& o) : Selectable(o) {}
};

}  // namespace eng
