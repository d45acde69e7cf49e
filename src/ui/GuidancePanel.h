// The guidance overlay: a short text and a pointer that say how to light the
// firework. The first firework placed on a first run shows it (alpha 1) and lighting
// a firework hides it (alpha 0); while it shows, UIPanel (the part of the game panel
// that would cover the pointer) gives way.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Canvas.h"

class GuidancePanel : public eng::Behaviour {
    ENG_COMPONENT(GuidancePanel, "GuidancePanel")
public:
    eng::Ref<eng::SceneObject> UIPanel;

    template <class V>
    void fields(V& v) {
        v("UIPanel", UIPanel);
        v.state("_canvasGroup", _canvasGroup);
    }

    /// The overlay, or nullptr while none exists.
    static GuidancePanel* Inst() { return inst_; }
    /// Shows (true) or hides the overlay, hiding or showing UIPanel.
    void SetAlpha(bool value);

    void awake() override { inst_ = this; }
    void start() override { _canvasGroup = getComponent<eng::CanvasGroup>(); }
    void onDestroy() override;

private:
    static inline GuidancePanel* inst_ = nullptr;
    eng::Ref<eng::CanvasGroup> _canvasGroup;
};
