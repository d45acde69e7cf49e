// The light of a burning effect: drives a point Light on the same object while an
// emitter plays, so a fuse, a sparkler or a rocket's climb lights the ground round it.
//
// The emitter is `emitter`, else the one on this object, else the one on the parent.
// While it plays the light holds `intensity`, cut by random dips (`flicker`, 0..1, at
// `flickerRate` a second, drawn from a hash of the serial and the dip's index so a
// run repeats whatever the frame rate). The frame it starts playing, `flash` is added
// on top and falls to nothing over `flashTime` (a lift-off); with `flashEachBurst` it
// flashes again at each of the emitter's bursts (a candle's shots). When it stops, the light
// fades over `fadeOut` seconds and the component goes idle for good: a spent effect
// costs nothing per frame and never keeps lighting the scene.
#pragma once
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class SparkLight : public eng::Behaviour {
    ENG_COMPONENT(SparkLight, "SparkLight")
public:
    eng::Ref<eng::ParticleSystem> emitter;
    float intensity = 2;
    float range = 8;
    float flicker = 0.35f;
    float flickerRate = 24;
    float flash = 0;
    float flashTime = 0.25f;
    bool flashEachBurst = false;
    float fadeIn = 0.05f;
    float fadeOut = 0.3f;

    template <class V>
    void fields(V& v) {
        v("emitter", emitter);
        v("intensity", intensity);
        v("range", range);
        v("flicker", flicker);
        v("flickerRate", flickerRate);
        v("flash", flash);
        v("flashTime", flashTime);
        v("flashEachBurst", flashEachBurst);
        v("fadeIn", fadeIn);
        v("fadeOut", fadeOut);
        v.state("level", level_);
        v.state("lit", played_);
    }

    /// The light's intensity now: 0 before the emitter first plays and once faded.
    float currentIntensity() const;
    void update() override;

private:
    eng::ParticleSystem* source() const;
    float level_ = 0;       // 0..1, follows whether the emitter plays
    float flashAge_ = 1e9f; // seconds since the emitter started playing
    float clock_ = 0;       // seconds since this light first ran
    bool wasPlaying_ = false;
    bool played_ = false;
};
