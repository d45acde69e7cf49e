// Registers every game behaviour under the name scene files use.
#pragma once

/// Engine and game component types; call once before loading scenes.
void registerGameComponents();

// Each family of behaviours registers itself here; called by registerGameComponents.
void registerBatteryComponents();
void registerGroundComponents();
void registerFountainComponents();
void registerCameraComponents();
void registerInputComponents();
void registerUiComponents();
