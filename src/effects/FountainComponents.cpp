// Registers the ground effects that stay where they stand: smoke bomb, candle,
// confetti launcher and sparkler.
#include "core/GameComponents.h"
#include "effects/BENGAL.h"
#include "effects/CONFETI.h"
#include "effects/RIMSV.h"
#include "effects/SMOKE.h"
#include "engine/scene/ComponentRegistry.h"

void registerFountainComponents() {
    eng::registerComponent<SMOKE>();
    eng::registerComponent<RIMSV>();
    eng::registerComponent<CONFETI>();
    eng::registerComponent<BENGAL>();
}
