// RectMask: clips the graphics below it to its element's screen rectangle (a scroll
// view's viewport). Clipped-away parts neither draw nor take the pointer. Nested
// masks intersect.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class RectMask : public Behaviour {
    ENG_COMPONENT(RectMask, "RectMask")
public:
    template <class V>
    void fields(V&) {}
};

}  // namespace eng
