#include "ui/GuidancePanel.h"

#include "engine/scene/SceneObject.h"

void GuidancePanel::SetAlpha(bool value) {
    if (eng::SceneObject* p = UIPanel.get()) p->setActive(!value);
    // Before the first frame the group is not taken yet; find it now.
    if (!_canvasGroup.get()) _canvasGroup = getComponent<eng::CanvasGroup>();
    if (eng::CanvasGroup* g = _canvasGroup.get()) g->alpha = value ? 1.0f : 0.0f;
}

void GuidancePanel::onDestroy() {
    // A panel of a world that is gone must not be called.
    if (inst_ == this) inst_ = nullptr;
}
