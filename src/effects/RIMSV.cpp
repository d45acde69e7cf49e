// The candle's tilt and its one-time start after the fuse.
#include "effects/RIMSV.h"

#include "effects/FuseTest.h"
#include "engine/scene/World.h"

void RIMSV::start() {
    eng::Random& r = eng::world().random();
    anglex = r.range(-2.0f, 2.0f);
    anglez = r.range(-2.0f, 2.0f);
    transform().rotate({anglex, 0, anglez});
    if (eng::Transform* c = transform().getChild(0)) c->setRotation(eng::Quat::identity());
}

void RIMSV::update() {
    if (!fuseBurntOut(transform()) || zalpa) return;
    if (eng::ParticleSystem* z = zalp.get()) z->play();
    zalpa = true;
}
