// The firecracker. It needs no fuse child: from the tap on it counts `Wait` down with
// its own flame, sparks, smoke and hiss, chars its paper (a texture offset on one of
// its materials) once the flame is out, and bangs at zero: the explosion clone made at
// start plays just above the world origin, a scorch mark is laid there, and the spent
// cracker sinks one unit down its own y axis, out of sight below the ground.
#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class korsar : public eng::Behaviour {
    ENG_COMPONENT(korsar, "korsar")
public:
    eng::Ref<eng::ParticleSystem> boomd;
    eng::Ref<eng::ParticleSystem> boomd2;
    eng::Ref<eng::SceneObject> boom_sled;
    float Wait = 3;
    float Wait_smoke = 3;
    float Wait_iskr = 3;
    float randomang = 4;
    eng::Ref<eng::ParticleSystem> flame_part;
    eng::Ref<eng::ParticleSystem> smoke_part;
    eng::Ref<eng::ParticleSystem> iskr_part;
    int mat_id = 0;
    float offset = 0.125f;
    std::vector<eng::ClipPtr> Expl;
    float boomSledSize = 1;
    float anglex = 0, angley = 0, anglez = 0;
    bool flame = false;
    bool smoke = false;
    eng::Ref<eng::AudioSource> audios;

    template <class V>
    void fields(V& v) {
        v("boomd", boomd);
        v.state("boomd2", boomd2);
        v("boom_sled", boom_sled);
        v("Wait", Wait);
        v("Wait_smoke", Wait_smoke);
        v("Wait_iskr", Wait_iskr);
        v("randomang", randomang);
        v("flame_part", flame_part);
        v("smoke_part", smoke_part);
        v("iskr_part", iskr_part);
        v("mat_id", mat_id);
        v("offset", offset);
        v("Expl", Expl);
        v("boomSledSize", boomSledSize);
        v.state("anglex", anglex);
        v.state("angley", angley);
        v.state("anglez", anglez);
        v.state("flame", flame);
        v.state("smoke", smoke);
        v.state("audios", audios);
    }

    /// Tilts the cracker, keeps its first child upright and clones the (silent) explosion.
    void start() override;
    /// Once lit: the countdown, ignition, flame-out with the charred paper, sparks-out, bang.
    void update() override;

private:
    void charPaper();
    void bang();
};
