// Registers the game screen behaviours under the names scene files use.
#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/UIController.h"

void registerUiComponents() { eng::registerComponent<UIController>(); }
