// A battery cake. Once its fuse burns out it runs one salvo across frames: tube after
// tube over a serpentine grid it shows a muzzle flash, launches a shell (see snarad.h)
// and plays a shot, pausing a random time after each shot and after each row. The
// shells read `snaradcount` and the burst and sound lists from here, so the lists
// must outlive them; they do, the shells being children of the cake.
#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class bs : public eng::Behaviour {
    ENG_COMPONENT(bs, "bs")
public:
    float angley = 0;
    bool start_ = false;
    int snaradcount = -1;
    eng::Ref<eng::ParticleSystem> zalp;
    eng::Ref<eng::ParticleSystem> snarad;
    int z_size = 4;
    int x_size = 4;
    float y = 0;
    float step = 0.3f;
    float start_x = 0.6f;
    float start_z = -0.6f;
    float WaitMin = 0, WaitMax = 0;
    bool RandomZalp = false;
    bool End = false;
    bool EndPart = false;
    float EndMin = 0, EndMax = 0;
    std::vector<eng::Ref<eng::ParticleSystem>> Zaradi;
    std::vector<eng::ClipPtr> ShotSound;
    std::vector<eng::ClipPtr> ZaradSound;
    std::vector<eng::ClipPtr> TreskSound;
    std::vector<eng::ClipPtr> ShellkSound;
    eng::Ref<eng::AudioSource> shot_audio;
    // The salvo's place, kept here rather than in the routine so snapshots show it.
    float step2 = 0;
    int j = 0;
    float z = 0;
    int i = 0;

    template <class V>
    void fields(V& v) {
        v.state("angley", angley);
        v.state("start", start_);
        v.state("snaradcount", snaradcount);
        v("zalp", zalp);
        v("snarad", snarad);
        v("z_size", z_size);
        v("x_size", x_size);
        v("y", y);
        v("step", step);
        v("start_x", start_x);
        v("start_z", start_z);
        v("WaitMin", WaitMin);
        v("WaitMax", WaitMax);
        v("RandomZalp", RandomZalp);
        v("End", End);
        v("EndPart", EndPart);
        v("EndMin", EndMin);
        v("EndMax", EndMax);
        v("Zaradi", Zaradi);
        v("ShotSound", ShotSound);
        v("ZaradSound", ZaradSound);
        v("TreskSound", TreskSound);
        v("ShellkSound", ShellkSound);
        v.state("shot_audio", shot_audio);
        v.state("step2", step2);
        v.state("j", j);
        v.state("z", z);
        v.state("i", i);
    }

    /// Turns the cake at random about its y axis and finds its shot source (child 1).
    void start() override;
    /// Waits for the fuse, then starts the salvo once.
    void update() override;
    /// The salvo: every tube of rows 0..z_size, tubes 0..x_size, in serpentine order.
    eng::Routine Zalp_Event();

private:
    void chooseBurst();
    void fireTube(const eng::Ref<eng::ParticleSystem>& tmpl, const eng::Vec3& at);
};
