// The game scene's own, simpler exit panel (not the toolkit's): its buttons quit
// the application or put the panel away.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class ExitPanel : public eng::Behaviour {
    ENG_COMPONENT(ExitPanel, "ExitPanel")
public:
    template <class V>
    void fields(V&) {}
    /// Quits with exit code 0.
    void SureClick();
    /// Deactivates the panel's own object.
    void CancleClick();
};
