// The confetti launcher's tilt and its single shot.
#include "effects/CONFETI.h"
#include "effects/StartTilt.h"

#include "core/Pyrotechnics.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/World.h"

void CONFETI::start() {
    eng::Vec3 a = applyStartTilt(transform(), 3, 30, true);
    anglex = a.x;
    angley = a.y;
    anglez = a.z;
}

void CONFETI::update() {
    // Set at the end of the shot, so the launcher sleeps from the next update on.
    if (zalpa) return setSleeping(true);  // spent
    auto* item = getComponent<Pyrotechnics>();
    if (!item || !item->activ) return;
    eng::World& w = eng::world();
    // A missing cap, emitter or sound is simply passed over; the shot still counts and `zalpa` is
    // set.
    if (eng::Transform* c = transform().getChild(1)) w.destroy(&c->object());
    if (eng::ParticleSystem* z = zalp.get()) z->play();
    if (auto* a = getComponent<eng::AudioSource>()) a->play();
    zalpa = true;
}
