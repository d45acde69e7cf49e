// The UI pointer relay: sits on a UI element and republishes the element's pointer
// events (click, down, up, enter, exit) as static events carrying the relay itself,
// so a controller can react to any tagged element without holding it. The element
// is told apart by the identifiers set in the scene. A relay whose selectable control
// (button, toggle) is not interactable stays silent.
#pragma once
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"
#include "input/SelectableType.h"

class PointerHandler : public eng::Behaviour,
                       public eng::PointerClickHandler,
                       public eng::PointerDownHandler,
                       public eng::PointerUpHandler,
                       public eng::PointerEnterHandler,
                       public eng::PointerExitHandler {
    ENG_COMPONENT(PointerHandler, "PointerHandler")
public:
    SelectableType _selectableType = SelectableType::Button;
    int _objectTypeId = 1;
    int _objectId = -1;

    template <class V>
    void fields(V& v) {
        v("_selectableType", _selectableType);
        v("_objectTypeId", _objectTypeId);
        v("_objectId", _objectId);
        v.state("_selectable", _selectable);
    }

    /// Raised with the relay of the element, one per pointer action; the game screen
    /// listens to OnDown for its layout button.
    static inline eng::Signal<PointerHandler*> OnClick;
    static inline eng::Signal<PointerHandler*> OnEnter;
    static inline eng::Signal<PointerHandler*> OnDown;
    static inline eng::Signal<PointerHandler*> OnUp;
    static inline eng::Signal<PointerHandler*> OnExit;

    /// The element's identifier from the scene; -1 when not set.
    int ObjectId() const { return _objectId; }
    /// The kind of element this relay stands for.
    SelectableType GetSelectableType() const { return _selectableType; }
    /// The element's type identifier from the scene; 1 when not set.
    int GetObjectTypeId() const { return _objectTypeId; }
    /// The selectable control on this object, looked up once found and then held; nullptr if none.
    eng::Selectable* GetSelectable();

    /// Pressed and released on the element: raises OnClick.
    void onPointerClick(const eng::PointerEvent& e) override;
    /// Pressed on the element: raises OnDown.
    void onPointerDown(const eng::PointerEvent& e) override;
    /// Released on the element: raises OnUp.
    void onPointerUp(const eng::PointerEvent& e) override;
    /// The pointer came onto the element: raises OnEnter.
    void onPointerEnter(const eng::PointerEvent& e) override;
    /// The pointer left the element: raises OnExit.
    void onPointerExit(const eng::PointerEvent& e) override;

private:
    /// Raises `signal` with this relay unless the control is greyed out.
    void relay(eng::Signal<PointerHandler*>& signal);

    eng::Ref<eng::Selectable> _selectable;
};
