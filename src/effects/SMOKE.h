// A smoke bomb. Once its fuse has burnt out it starts its smoke and hiss, lets them
// run for a smoking time drawn at start, then stops both; the smoke already out
// drifts on. The bomb itself stays where it stands.
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class SMOKE : public eng::Behaviour {
    ENG_COMPONENT(SMOKE, "SMOKE")
public:
    float anglex = 0, angley = 0, anglez = 0;
    bool boom = false;
    bool stop = false;
    float LifeTimeMin = 0, LifeTimeMax = 0;
    float LifeTime = 0;
    eng::Ref<eng::ParticleSystem> part;
    eng::ClipPtr sound;
    float volume = 0;
    eng::Ref<eng::AudioSource> audio;

    template <class V>
    void fields(V& v) {
        v.state("anglex", anglex);
        v.state("angley", angley);
        v.state("anglez", anglez);
        v.state("boom", boom);
        v.state("stop", stop);
        v("LifeTimeMin", LifeTimeMin);
        v("LifeTimeMax", LifeTimeMax);
        v.state("LifeTime", LifeTime);
        v("part", part);
        v("sound", sound);
        v("volume", volume);
        v.state("audio", audio);
    }

    /// Takes the second child's audio source, tilts the bomb and draws the smoking time.
    void start() override;
    /// Waits for the fuse, then smokes until the smoking time has run out.
    void update() override;
};
