// GraphicRaycaster: lets the pointer hit the graphics of its canvas (and of nested
// canvases without a raycaster of their own). A canvas without one is seen but not
// touched. The event system asks every raycaster and takes the top-most hit.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class GraphicRaycaster : public Behaviour {
    ENG_COMPONENT(GraphicRaycaster, "GraphicRaycaster")
public:
    template <class V>
    void fields(V&) {}
};

}  // namespace eng
