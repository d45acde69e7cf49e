// The ground spinner. Lit through its fuse child "FIT": from the fuse's burn-out it
// spins up about its own y axis with its sparks and whistle, lifts off once the spin
// passes -4500 degrees per second while drifting sideways (its horizontal world
// position is the drift summed from the world origin), and explodes where it is when
// `wait` runs out; the spent spinner is then put away at world (0, -1, 0).
// Spin and climb grow per frame, not per second, as the show was tuned that way.
#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class BUG : public eng::Behaviour {
    ENG_COMPONENT(BUG, "BUG")
public:
    float angley = 0;
    bool start_ = false;
    bool stop = false;
    float speed = 0;
    float speed2 = 0;
    float posx = 0, posz = 0;
    float posx2 = 0, posz2 = 0;
    float wait = 0;
    eng::Ref<eng::ParticleSystem> fire;
    eng::Ref<eng::ParticleSystem> boom;
    eng::Ref<eng::ParticleSystem> smoke;
    std::vector<eng::ClipPtr> bugsound;
    eng::Ref<eng::AudioSource> audio;

    template <class V>
    void fields(V& v) {
        v.state("angley", angley);
        v.state("start", start_);
        v.state("stop", stop);
        v("speed", speed);
        v("speed2", speed2);
        v.state("posx", posx);
        v.state("posz", posz);
        v("posx2", posx2);
        v("posz2", posz2);
        v.state("wait", wait);
        v("fire", fire);
        v("boom", boom);
        v("smoke", smoke);
        v("bugsound", bugsound);
        v.state("audio", audio);
    }

    /// Draws the time to the explosion, the turn and the drift; finds the audio source.
    void start() override;
    /// After the fuse: spin-up, lift-off and drift, ignition once, explosion once.
    void update() override;

private:
    void ignite();
    void explode();
};
