// The light of a burst: drives the intensity of a Light on the same object through
// one short flash, then leaves it dark.
//
// Put it next to a point Light. Whenever the object becomes active (a template is
// cloned, an object switched on) the light jumps to `peakIntensity` with `range`,
// falls off exponentially (as exp(-falloff * t / duration)) over `duration` scaled
// seconds and reaches exactly 0 at its end; then the component disables itself, so a spent flash costs nothing and can
// never keep lighting the scene. `flicker` (0..1) cuts random dips into the fall for
// crackling bursts: `flickerRate` dips per second, drawn from a hash of the
// component's serial and the dip's index, so a run repeats exactly whatever the
// frame rate. Disabling the component early also darkens the light. Without a Light
// beside it the component warns and does nothing.
#pragma once
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class Light;

class LightFlash : public Behaviour {
    ENG_COMPONENT(LightFlash, "LightFlash")
public:
    float peakIntensity = 4;
    float duration = 0.8f;   // scaled seconds from the peak to dark
    float range = 40;        // world units, given to the light when the flash starts
    float flicker = 0;       // depth of the random dips, 0 (smooth) to 1 (down to dark)
    float flickerRate = 20;  // dips per second
    float falloff = 4;       // steepness of the fall: higher reads as a bang, lower as a slow glow

    template <class V>
    void fields(V& v) {
        v("peakIntensity", peakIntensity);
        v("duration", duration);
        v("range", range);
        v("flicker", flicker);
        v("flickerRate", flickerRate);
        v("falloff", falloff);
        v.state("elapsed", elapsed_);
    }

    /// Starts the flash again from its peak, enabling the component if it was spent.
    void play();
    /// The intensity `t` scaled seconds into this component's flash; 0 from `duration` on.
    float intensityAt(float t) const;
    /// Scaled seconds since the flash started.
    float elapsed() const { return elapsed_; }

    void onEnable() override;
    void update() override;
    void onDisable() override;

private:
    Light* light() const;
    float elapsed_ = 0;
};

}  // namespace eng
