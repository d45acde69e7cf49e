// The dynamite stick. Lit through its fuse child "FIT", it bangs in the very frame the
// fuse burns out: the two explosion clones made at start play just above the world
// origin, a scorch mark is laid there at a random turn, and the stick sinks one unit
// down its own y axis, out of sight below the ground. It bangs once.
#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class DYNAMIT : public eng::Behaviour {
    ENG_COMPONENT(DYNAMIT, "DYNAMIT")
public:
    eng::Ref<eng::ParticleSystem> boom_part;
    eng::Ref<eng::ParticleSystem> boom_part2;
    eng::Ref<eng::ParticleSystem> boomd2;
    eng::Ref<eng::ParticleSystem> boomd3;
    eng::Ref<eng::SceneObject> boom_sled;
    float anglex = 0, angley = 0, anglez = 0;
    bool boom = false;
    std::vector<eng::ClipPtr> Expl;
    eng::Ref<eng::AudioSource> audio;

    template <class V>
    void fields(V& v) {
        v("boom_part", boom_part);
        v("boom_part2", boom_part2);
        v.state("boomd2", boomd2);
        v.state("boomd3", boomd3);
        v("boom_sled", boom_sled);
        v.state("anglex", anglex);
        v.state("angley", angley);
        v.state("anglez", anglez);
        v.state("boom", boom);
        v("Expl", Expl);
        v.state("audio", audio);
    }

    /// Tilts the stick, keeps its first child upright and clones both (silent) explosions.
    void start() override;
    /// Bangs in the first frame in which the fuse test succeeds.
    void update() override;
};
