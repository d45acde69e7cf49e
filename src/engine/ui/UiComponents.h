// Registers the UI components under the names scene files use.
#pragma once

namespace eng {
/// RectTransform, Canvas, CanvasScaler, CanvasGroup, Image, Text, Button, Toggle, layouts...
void registerUiComponents();
}  // namespace eng
