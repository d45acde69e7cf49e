// A confetti launcher. No fuse: in the frame of the tap it blows off its second
// child (the cap), fires its confetti emitter and plays its own pop, once.
#pragma once
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class CONFETI : public eng::Behaviour {
    ENG_COMPONENT(CONFETI, "CONFETI")
public:
    eng::Ref<eng::ParticleSystem> zalp;
    bool zalpa = false;
    float anglex = 0, angley = 0, anglez = 0;

    template <class V>
    void fields(V& v) {
        v("zalp", zalp);
        v.state("zalpa", zalpa);
        v.state("anglex", anglex);
        v.state("angley", angley);
        v.state("anglez", anglez);
    }

    /// Tilts and turns the launcher at random; its first child stays upright.
    void start() override;
    /// Fires once the item is lit.
    void update() override;
};
