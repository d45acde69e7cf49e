// The confetti launcher's tilt and its single shot.
#include "effects/CONFETI.h"

#include "core/Pyrotechnics.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/World.h"

void CONFETI::start() {
    eng::Random& r = eng::world().random();
    anglex = r.range(-3.0f, 3.0f);
    angley = r.range(-30.0f, 30.0f);
    anglez = r.range(-3.0f, 3.0f);
    transform().rotate({anglex, angley, anglez});
    if (eng::Transform* c = transform().getChild(0)) c->setRotation(eng::Quat::identity());
}

void CONFETI::update() {
    auto* item = getComponent<Pyrotechnics>();
    if (!item || !item->activ || zalpa) return;
    eng::World& w = eng::world();
    if (eng::Transform* c = transform().getChild(1)) w.destroy(&c->object());
    if (eng::ParticleSystem* z = zalp.get()) z->play();
    if (auto* a = getComponent<eng::AudioSource>()) a->play();
    zalpa = true;
}
