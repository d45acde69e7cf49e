// Registers the game screen behaviours under the names scene files use, and lets the
// ad facade's hints reach the player through the hint toast and the game panel's
// settings button open the publisher's settings panel.
#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "publisher/tool/AdManager.h"
#include "publisher/tool/SettingPanel.h"
#include "publisher/tool/UIManager.h"
#include "ui/CataloguePager.h"
#include "ui/GuideMask.h"
#include "ui/GuidancePanel.h"
#include "ui/HintPanel.h"
#include "ui/UIController.h"
#include "ui/UIelement_pyrotechnics.h"

void registerUiComponents() {
    eng::registerComponent<UIController>();
    eng::registerComponent<UIelement_pyrotechnics>();
    eng::registerComponent<GuidancePanel>();
    eng::registerComponent<GuideMask>();
    eng::registerComponent<HintPanel>();
    eng::registerComponent<CataloguePager>();
    KFTOOL::AdManager::showHint = [](const std::string& text) {
        if (HintPanel* h = HintPanel::Instance()) h->Show(text);
    };
    UIController::onOpenSettings = [] {
        if (KFTOOL::UIManager* m = KFTOOL::UIManager::Inst()) m->Show<KFTOOL::SettingPanel>();
    };
}
