// The base of interactive UI controls (buttons, toggles): whether the control takes
// input now, and its look by state. Controls derive from it, so a lookup of
// Selectable finds any of them.
//
// The look tints the target graphic (by default a graphic on the control's own
// object): normal, highlighted while the pointer is over it, pressed while a
// pointer that went down on it is held, disabled while it is not interactable. A
// control is not interactable when its flag is off or a canvas group above it says
// so. Enter and exit come from the mouse and, for a finger, just before its press
// and just after its release.
#pragma once
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"

namespace eng {

class Graphic;

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Behaviour,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
    ENG_COMPONENT(Selectable, "Selectable")
public:
    /// False greys the control out: it ignores the pointer.
    bool interactable = true;
    /// The object whose graphic the state look tints; unset: this object.
    Ref<SceneObject> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    template <class V>
    void fields(V& v) {
        selectableFields(v);
    }
    template <class V>
    void selectableFields(V& v) {
        v("interactable", interactable);
        v("targetGraphic", targetGraphic);
        v("normalColor", normalColor);
        v("highlightedColor", highlightedColor);
        v("pressedColor", pressedColor);
        v("disabledColor", disabledColor);
    }

    /// Whether the control reacts to the pointer now: its flag and every canvas group above.
    virtual bool isInteractable() const;
    /// The state the look shows now.
    SelectionState currentState() const;
    /// The graphic tinted by the look, or nullptr.
    Graphic* tintTarget() const;

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerEnter(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;
    /// Applies the look (runs every frame, so a change of interactable shows at once).
    void lateUpdate() override;
    void onDisable() override;

protected:
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace eng
