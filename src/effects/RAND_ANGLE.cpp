#include "effects/RAND_ANGLE.h"

#include "engine/scene/World.h"

void RAND_ANGLE::start() {
    eng::Random& r = eng::world().random();
    anglex = r.range(-randoma_xz, randoma_xz);
    angley = r.range(-randoma_y, randoma_y);
    anglez = r.range(-randoma_xz, randoma_xz);
    transform().rotate({anglex, angley, anglez});
    if (eng::Transform* c = transform().getChild(0)) c->setRotation(eng::Quat::identity());
}
