/*
 * Shows and hides a panel through its canvas group while pausing or resuming the world's clock.
 * The panel's object stays active throughout, so hiding does not deactivate it. A panel without a
 * canvas group still changes the time scale and signals YuansHTPanel.
 */
#include "publisher/tool/UIBase.h"

#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "publisher/tool/YuansHTPanel.h"

namespace KFTOOL {

eng::CanvasGroup* UIBase::group() {
    // The lookup is repeated while nothing is held, so a group added later is still found.
    if (!canvasGroup) canvasGroup = object().getComponent<eng::CanvasGroup>();
    return canvasGroup.get();
}

void UIBase::Show() {
    eng::log("Show:" + object().name);
    eng::CanvasGroup* g = group();
    object().world().clock().timeScale = 0;
    if (g) {
        g->alpha = 1;
        // Alpha alone changes only the look; these two flags decide whether the panel takes input,
        // and Hide must clear both.
        g->interactable = true;
        g->blocksRaycasts = true;
    }
    if (YuansHTPanel* y = YuansHTPanel::Instance()) y->SetYuans(true);
}

void UIBase::Hide() {
    eng::log("Hide:" + object().name);
    eng::CanvasGroup* g = group();
    object().world().clock().timeScale = 1;
    if (g) {
        g->alpha = 0;
        g->interactable = false;
        g->blocksRaycasts = false;
    }
    if (YuansHTPanel* y = YuansHTPanel::Instance()) y->SetYuans(false);
}

}  // namespace KFTOOL
