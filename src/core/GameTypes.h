// Shared game enums, with their member names for scene files and snapshots.
#pragma once
#include "engine/scene/FieldVisitor.h"

enum class GameState { InMenu = 1, InGame = 2 };
enum class CameraMode { Object = 1, View = 2 };
enum class PyroInstallState { CanBeInstalled = 1, NotCanBeInstalled = 2, Installed = 3 };

inline eng::EnumInfo enumInfo(GameState) { return {{{1, "InMenu"}, {2, "InGame"}}}; }
inline eng::EnumInfo enumInfo(CameraMode) { return {{{1, "Object"}, {2, "View"}}}; }
inline eng::EnumInfo enumInfo(PyroInstallState) {
    return {{{1, "CanBeInstalled"}, {2, "NotCanBeInstalled"}, {3, "Installed"}}};
}
