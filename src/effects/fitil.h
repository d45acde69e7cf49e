// The fuse on the child "FIT" of a firework. Once the item is lit it clones its
// flame and smoke, plays its hiss, creeps to its depth, counts down (sparks stop and
// the hiss changes when `Wait` drops below `iskr_stop`) and finally sets `fit_stop`,
// which the firework's behaviour polls.
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class fitil : public eng::Behaviour {
    ENG_COMPONENT(fitil, "fitil")
public:
    eng::Ref<eng::ParticleSystem> fit_fire;
    eng::Ref<eng::ParticleSystem> fit_smoke;
    eng::Vec3 fit_speed;
    float Wait = 3;
    float iskr_stop = 2;
    float fitil_depth = 0.151f;
    float randomang = 4;
    int pipka = 0;
    float fireangle = 0;
    bool fit = false;
    bool zal = false;
    float anglex = 0, anglez = 0;
    bool fit_stop = false;
    eng::Ref<eng::ParticleSystem> fire;
    eng::Ref<eng::ParticleSystem> smoke;
    eng::Ref<eng::AudioSource> audio;

    template <class V>
    void fields(V& v) {
        v("fit_fire", fit_fire);
        v("fit_smoke", fit_smoke);
        v("fit_speed", fit_speed);
        v("Wait", Wait);
        v("iskr_stop", iskr_stop);
        v("fitil_depth", fitil_depth);
        v("randomang", randomang);
        v("pipka", pipka);
        v("fireangle", fireangle);
        v.state("fit", fit);
        v.state("zal", zal);
        v.state("anglex", anglex);
        v.state("anglez", anglez);
        v("fit_stop", fit_stop);
        v.state("fire", fire);
        v.state("smoke", smoke);
        v.state("audio", audio);
    }

    void start() override;
    void update() override;

private:
    void countdown(float dt);
};
