// A candle. Once its fuse has burnt out it starts its emitter, once; the emitter
// itself (its bursts and duration) decides how many balls it shoots and for how long.
#pragma once
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class RIMSV : public eng::Behaviour {
    ENG_COMPONENT(RIMSV, "RIMSV")
public:
    eng::Ref<eng::ParticleSystem> zalp;
    bool zalpa = false;
    float anglex = 0, anglez = 0;

    template <class V>
    void fields(V& v) {
        v("zalp", zalp);
        v.state("zalpa", zalpa);
        v.state("anglex", anglex);
        v.state("anglez", anglez);
    }

    /// Tilts the candle a little about x and z; its first child stays upright.
    void start() override;
    /// Starts the emitter in the first frame after the fuse has burnt out.
    void update() override;
};
