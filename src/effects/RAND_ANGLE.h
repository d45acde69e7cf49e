// Gives an item a random tilt when it is created; its first child stays upright.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class RAND_ANGLE : public eng::Behaviour {
    ENG_COMPONENT(RAND_ANGLE, "RAND_ANGLE")
public:
    float randoma_xz = 4;
    float randoma_y = 30;
    float anglex = 0, angley = 0, anglez = 0;

    template <class V>
    void fields(V& v) {
        v("randoma_xz", randoma_xz);
        v("randoma_y", randoma_y);
        v.state("anglex", anglex);
        v.state("angley", angley);
        v.state("anglez", anglez);
    }
    void start() override;
};
