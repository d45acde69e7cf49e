// The random lean a standing firework starts with, so no two stand quite alike.
#pragma once
#include <optional>

#include "engine/math/Vec.h"
#include "engine/scene/SceneObject.h"

/// Draws angles from the world's random stream, in the order x, y, z: x and z in
/// [-xz, xz], y in [-*y, *y] when `y` is given (nothing is drawn for it otherwise),
/// and rotates `t` by them in its own axes. With `firstChildUpright` the first child
/// (a fuse's mouth, a smoke's vent) is set back upright. Returns the angles drawn
/// (0 for an axis not drawn), which the behaviours keep as their state fields.
eng::Vec3 applyStartTilt(eng::Transform& t, float xz, std::optional<float> y, bool firstChildUpright);
