/*
 * Fills the component registry in one pass: the engine's types, then sounds, textures and sprites,
 * then the game's behaviours, some registered here by type and others through one function per
 * family.
 */
#include "core/GameComponents.h"

#include "core/MainController.h"
#include "camera/CamController.h"
#include "core/PyroSpawner.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "core/SkyByLight.h"
#include "effects/FireworkSounds.h"
#include "effects/FireworkTextures.h"
#include "effects/RAND_ANGLE.h"
#include "effects/SparkLight.h"
#include "effects/fitil.h"
#include "effects/rocket.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/UiSprites.h"

void registerGameComponents() {
    eng::registerEngineComponents();
    // Scenes name the fireworks' clips and textures and the UI's sprites, so they come first.
    registerFireworkSounds();
    registerFireworkTextures();
    ui_sprites::registerUiSprites();
    eng::registerComponent<MainController>();
    eng::registerComponent<Pyrotechnics>();
    eng::registerComponent<PyroSpawner>();
    eng::registerComponent<PyrotechnicsController>();
    eng::registerComponent<SkyByLight>();
    // Each family keeps its own list, as registerCameraComponents does for CamController, so a
    // behaviour added to a family's function needs no line here.
    registerBatteryComponents();
    registerGroundComponents();
    registerFountainComponents();
    registerCameraComponents();
    registerInputComponents();
    registerUiComponents();
    registerPublisherComponents();
    // Registering by type needs the class definition, hence the header included above for each of
    // these.
    eng::registerComponent<fitil>();
    eng::registerComponent<RAND_ANGLE>();
    eng::registerComponent<rocket>();
    eng::registerComponent<SparkLight>();
}
