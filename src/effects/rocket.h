// A rocket. After its fuse burns out it plays a launch whistle, climbs along its own
// up axis with growing speed behind a coloured trail, wobbles and drifts in a
// random wind, and after a random flight time bursts: the burst and a smoke cloud
// stay in the air, the spent rocket moves to (0, -2, 0) and a bang plays.
#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class rocket : public eng::Behaviour {
    ENG_COMPONENT(rocket, "rocket")
public:
    float speed = 0;
    float max_speed = 0;
    float forward = 0.1f;
    float angle = 0;
    float veterMin = 0, veterMax = 0;
    float anglex = 0, angley = 0, anglez = 0;
    float LifeTimeMin = 0, LifeTimeMax = 0;
    float LifeTime = 0;
    eng::Ref<eng::ParticleSystem> fire;
    eng::Ref<eng::ParticleSystem> fire2;
    eng::Ref<eng::ParticleSystem> boom;
    eng::Ref<eng::ParticleSystem> smoke;
    std::vector<eng::ClipPtr> VzletSound;
    std::vector<eng::ClipPtr> BoomSound;
    std::vector<eng::ClipPtr> TreskSound;
    eng::Vec3 pos;
    eng::Gradient FIRE_COLOR;
    eng::Ref<eng::AudioSource> audio;
    bool start_ = false;
    bool stop = false;

    template <class V>
    void fields(V& v) {
        v("speed", speed);
        v("max_speed", max_speed);
        v("forward", forward);
        v.state("angle", angle);
        v("veterMin", veterMin);
        v("veterMax", veterMax);
        v.state("anglex", anglex);
        v.state("angley", angley);
        v.state("anglez", anglez);
        v("LifeTimeMin", LifeTimeMin);
        v("LifeTimeMax", LifeTimeMax);
        v.state("LifeTime", LifeTime);
        v("fire", fire);
        v.state("fire2", fire2);
        v("boom", boom);
        v("smoke", smoke);
        v("VzletSound", VzletSound);
        v("BoomSound", BoomSound);
        v("TreskSound", TreskSound);
        v("pos", pos);
        v("FIRE_COLOR", FIRE_COLOR);
        v.state("audio", audio);
        v.state("start", start_);
        v.state("stop", stop);
    }

    void start() override;
    void update() override;
};
