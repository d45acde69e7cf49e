/*
 * Draws the angles, turns the object by them and straightens the first child last, since turning
 * the parent afterwards would tilt it again.
 */
#include "effects/StartTilt.h"

#include "engine/scene/World.h"

eng::Vec3 applyStartTilt(eng::Transform& t, float xz, std::optional<float> y, bool firstChildUpright) {
    eng::Random& r = eng::world().random();
    eng::Vec3 a{0, 0, 0};
    a.x = r.range(-xz, xz);
    if (y) a.y = r.range(-*y, *y);
    a.z = r.range(-xz, xz);
    t.rotate(a);
    if (firstChildUpright)
        if (eng::Transform* c = t.getChild(0)) c->setRotation(eng::Quat::identity());
    return a;
}
