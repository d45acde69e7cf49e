/*
 * Fills the component registry with the UI types through one flat run of template calls, one for
 * each type.
 */
#include "engine/ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace eng {

// Nothing scans for component types, so a new one needs its own line here. Graphic and
// LayoutGroup, which the UI walk reaches by dynamic_cast as bases, are not in the list.
void registerUiComponents() {
    registerComponent<RectTransform>();
    registerComponent<Canvas>();
    registerComponent<CanvasScaler>();
    registerComponent<CanvasGroup>();
    registerComponent<GraphicRaycaster>();
    registerComponent<RectMask>();
    registerComponent<Image>();
    registerComponent<Text>();
    registerComponent<Selectable>();
    registerComponent<Button>();
    registerComponent<Toggle>();
    registerComponent<LayoutElement>();
    registerComponent<HorizontalLayoutGroup>();
    registerComponent<VerticalLayoutGroup>();
    registerComponent<GridLayoutGroup>();
    registerComponent<ContentSizeFitter>();
    registerComponent<ScrollView>();
}

}  // namespace eng
