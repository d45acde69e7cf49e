// Registers the camera rig under the name scene files use.
#include "camera/CamController.h"
#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"

void registerCameraComponents() { eng::registerComponent<CamController>(); }
