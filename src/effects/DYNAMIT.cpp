// The dynamite's bang (see DYNAMIT.h).
#include "effects/DYNAMIT.h"
#include "effects/StartTilt.h"

#include "effects/FuseTest.h"
#include "effects/GroundFx.h"
#include "engine/scene/World.h"

void DYNAMIT::start() {
    audio = childAudio(transform(), 1);
    eng::Vec3 a = applyStartTilt(transform(), 3, 30, true);
    anglex = a.x;
    angley = a.y;
    anglez = a.z;
    const eng::Vec3 at{0, 0.35f, 0};
    // Both explosions are cloned here, ahead of time, so the frame of the bang only has to play
    // them.
    boomd2 = cloneEmitterAt(boom_part, at, eng::Quat::identity());
    boomd3 = cloneEmitterAt(boom_part2, at, eng::Quat::euler(-90, 0, 0));
}

void DYNAMIT::update() {
    if (boom) return setSleeping(true);  // spent
    if (!fuseBurntOut(transform())) return;
    eng::World& w = eng::world();
    if (eng::AudioSource* a = audio.get()) {
        a->minDistance = 20;
        a->maxDistance = 400;
        // The draw covers the whole list; if it yields no clip, the explosion and the mark still
        // follow, without sound.
        if (eng::ClipPtr clip = drawClip(Expl, int(Expl.size()))) {
            a->clip = clip;
            a->play();
        }
    }
    playEffect(boomd2.get());
    playEffect(boomd3.get());
    // Replaces the turn stored at start: from here on `angley` holds the angle handed to the
    // scorch mark.
    angley = float(w.random().range(0, 360));
    if (eng::SceneObject* mark = layScorchMark(boom_sled, angley, 2.5f))
        mark->transform().rotate({0, 0, float(w.random().range(0, 360))});
    transform().translate({0, -1, 0});
    boom = true;
}
