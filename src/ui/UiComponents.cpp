// Registers the game screen behaviours under the names scene files use.
#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/UIController.h"
#include "ui/UIelement_pyrotechnics.h"

void registerUiComponents() {
    eng::registerComponent<UIController>();
    eng::registerComponent<UIelement_pyrotechnics>();
}
