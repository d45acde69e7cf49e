// The smoke bomb's start and its three states: idle, smoking, finished.
#include "effects/SMOKE.h"
#include "effects/StartTilt.h"

#include "effects/FuseTest.h"
#include "engine/scene/World.h"

void SMOKE::start() {
    if (eng::Transform* c = transform().getChild(1)) audio = c->object().getComponent<eng::AudioSource>();
    // The first child (the smoke's mouth) stands upright however the bomb leans.
    eng::Vec3 a = applyStartTilt(transform(), 3, 30, true);
    anglex = a.x;
    angley = a.y;
    anglez = a.z;
    LifeTime = eng::world().random().range(LifeTimeMin, LifeTimeMax);
}

void SMOKE::update() {
    if (boom && stop && LifeTime <= 0) return setSleeping(true);  // smoked out
    if (!fuseBurntOut(transform())) return;
    if (!boom) {
        if (eng::AudioSource* a = audio.get()) {
            a->maxDistance = 61;
            a->volume = volume;
            a->clip = sound;
            a->play();
        }
        if (eng::ParticleSystem* p = part.get()) p->play();
        boom = true;
    }
    if (LifeTime > 0) LifeTime -= eng::world().clock().deltaTime;
    // Tested after the countdown, so a smoking time drawn at 0 or below starts and
    // stops the smoke in one frame.
    if (LifeTime <= 0 && !stop) {
        if (eng::AudioSource* a = audio.get()) a->stop();
        if (eng::ParticleSystem* p = part.get()) p->stop();
        stop = true;
    }
}
