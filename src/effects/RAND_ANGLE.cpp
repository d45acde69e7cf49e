/*
 * Tilts its object once at start and keeps the drawn angles as state.
 */
#include "effects/RAND_ANGLE.h"
#include "effects/StartTilt.h"

#include "engine/scene/World.h"

void RAND_ANGLE::start() {
    eng::Vec3 a = applyStartTilt(transform(), randoma_xz, randoma_y, true);
    anglex = a.x;
    angley = a.y;
    anglez = a.z;
}
