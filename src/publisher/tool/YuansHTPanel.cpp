/*
 * Each setter first asks the ad manager, if there is one, to open or close its ad, then sets the
 * matching rectangle's alpha, which happens even without a manager.
 */
#include "publisher/tool/YuansHTPanel.h"

#include "engine/ui/Canvas.h"
#include "publisher/sdk/ADManager.h"

namespace KFTOOL {

namespace {

// Alpha is 1 only when the editor check and `state` both hold, otherwise 0; a rectangle without a
// CanvasGroup stays as it is.
void setAlpha(eng::RectTransform* r, bool state) {
    if (!r) return;
    if (auto* g = r->object().getComponent<eng::CanvasGroup>()) g->alpha = Kf::runsInEditorOnWindows() && state ? 1 : 0;
}

}  // namespace

void YuansHTPanel::SetYuans(bool state) {
    if (Kf::ADManager* m = Kf::ADManager::Instance()) {
        if (state)
            m->OpenYsAd(Yuans.get(), "load_msg");
        else
            m->CloseAd("load_msg");
    }
    setAlpha(Yuans.get(), state);
}

void YuansHTPanel::SetHT(bool state) {
    if (Kf::ADManager* m = Kf::ADManager::Instance()) {
        if (state)
            m->OpenYsAdWhenReady(Ht.get(), "mini_video");
        else
            m->CloseAd("mini_video");
    }
    setAlpha(Ht.get(), state);
}

}  // namespace KFTOOL
