// Registers every game behaviour under the name scene files use.
#pragma once

/// Engine and game component types, and the fireworks' sounds and textures; call
/// before loading scenes (repeat calls are harmless).
void registerGameComponents();

// Each family of behaviours registers itself here; called by registerGameComponents.
void registerBatteryComponents();
void registerGroundComponents();
void registerFountainComponents();
void registerCameraComponents();
void registerInputComponents();
void registerUiComponents();
void registerPublisherComponents();
