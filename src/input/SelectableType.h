// The kind of UI element a pointer relay stands for, with member names for scene
// files and snapshots.
#pragma once
#include "engine/scene/FieldVisitor.h"

enum class SelectableType { Button = 1, Toggle = 2, Image = 3, Text = 4 };

inline eng::EnumInfo enumInfo(SelectableType) {
    return {{{1, "Button"}, {2, "Toggle"}, {3, "Image"}, {4, "Text"}}};
}
