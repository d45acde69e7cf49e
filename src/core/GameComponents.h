// Registers every game behaviour under the name scene files use.
#pragma once

/// Engine and game component types; call once before loading scenes.
void registerGameComponents();
