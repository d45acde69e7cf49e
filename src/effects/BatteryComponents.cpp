// Registration of the battery cake family: the cake and its shells.
#include "core/GameComponents.h"
#include "effects/bs.h"
#include "effects/snarad.h"
#include "engine/scene/ComponentRegistry.h"

void registerBatteryComponents() {
    eng::registerComponent<bs>();
    eng::registerComponent<snarad>();
}
