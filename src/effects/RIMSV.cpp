// The candle's tilt and its one-time start after the fuse.
#include "effects/RIMSV.h"
#include "effects/StartTilt.h"

#include "effects/FuseTest.h"
#include "engine/scene/World.h"

void RIMSV::start() {
    eng::Vec3 a = applyStartTilt(transform(), 2, std::nullopt, true);
    anglex = a.x;
    anglez = a.z;
}

void RIMSV::update() {
    if (zalpa) return setSleeping(true);  // the salvo went: nothing more to do
    if (!fuseBurntOut(transform())) return;
    if (eng::ParticleSystem* z = zalp.get()) z->play();
    zalpa = true;
}
