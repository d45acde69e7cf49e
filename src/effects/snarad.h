// A battery shell, cloned by `bs` as a child of the cake. It takes the burst index
// the cake chose for its shot, climbs along its own (tilted) up axis while it slows
// down, and when its flight time runs out leaves one of the cake's bursts and a smoke
// cloud (children of the cake, so they stay after the shell goes), stops its trail
// and plays a burst or crackle; a burst tagged "Shell" adds a second report. The
// shell destroys itself `waitDestr` seconds after its start, whatever it was doing.
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class bs;

class snarad : public eng::Behaviour {
    ENG_COMPONENT(snarad, "snarad")
public:
    eng::Ref<eng::ParticleSystem> smoke;
    eng::Ref<eng::AudioSource> audio;
    float AngleMin = 0, AngleMax = 0;
    float SpeedMin = 0, SpeedMax = 0;
    float Speed = 0;
    float LifeTimeMin = 0, LifeTimeMax = 0;
    float LifeTime = 0;
    float waitDestr = 0;
    float waitShell = 1.25f;
    bool boom = false;
    int zaradcount = 0;

    template <class V>
    void fields(V& v) {
        v("smoke", smoke);
        v.state("audio", audio);
        v("AngleMin", AngleMin);
        v("AngleMax", AngleMax);
        v("SpeedMin", SpeedMin);
        v("SpeedMax", SpeedMax);
        v.state("Speed", Speed);
        v("LifeTimeMin", LifeTimeMin);
        v("LifeTimeMax", LifeTimeMax);
        v.state("LifeTime", LifeTime);
        v("waitDestr", waitDestr);
        v("waitShell", waitShell);
        v.state("boom", boom);
        v.state("zaradcount", zaradcount);
    }

    /// Takes the cake's burst index, draws speed, flight time and tilt, schedules its end.
    void start() override;
    /// Flies while its flight time lasts, then bursts once.
    void update() override;
    /// The second report, `waitShell` seconds after a burst tagged "Shell".
    eng::Routine Shell();

private:
    bs* battery() const;
    void burst();
};
