// The hand-over from a fuse to its firework: true once the direct child "FIT" of
// the item root has burnt out. Firework behaviours call it first in every frame.
#pragma once
#include "engine/scene/SceneObject.h"

/// True once the item's fuse child "FIT" has set `fit_stop`; false without a fuse.
bool fuseBurntOut(const eng::Transform& itemRoot);
