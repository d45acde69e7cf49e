// Registers the ground explosives: firecracker, dynamite stick and ground spinner.
#include "core/GameComponents.h"
#include "effects/BUG.h"
#include "effects/DYNAMIT.h"
#include "effects/korsar.h"
#include "engine/scene/ComponentRegistry.h"

void registerGroundComponents() {
    eng::registerComponent<korsar>();
    eng::registerComponent<DYNAMIT>();
    eng::registerComponent<BUG>();
}
