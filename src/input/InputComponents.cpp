// Registers the input behaviours under the names scene files use.
#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "input/CamTouchHandler.h"
#include "input/PointerHandler.h"
#include "input/TouchHandler.h"

void registerInputComponents() {
    eng::registerComponent<TouchHandler>();
    eng::registerComponent<CamTouchHandler>();
    eng::registerComponent<PointerHandler>();
}
