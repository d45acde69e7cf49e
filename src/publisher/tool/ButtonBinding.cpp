/*
 * Links a Button's click to an action named in the scene data. start subscribes once to the Button
 * on the same object, and each click runs Run, which compares `call` with the known names in turn.
 * The name is read at click time, so changing `call` later changes what the button does.
 */
#include "publisher/tool/ButtonBinding.h"

#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "publisher/tool/SceneExitPanel.h"
#include "publisher/tool/SettingPanel.h"
#include "publisher/tool/UIManager.h"

namespace KFTOOL {

namespace {
template <class T>
T* on(const eng::Ref<eng::SceneObject>& target) {
    // Null covers both an unset target and a target without the wanted component; Run then does
    // nothing and gives no warning.
    eng::SceneObject* o = target.get();
    return o ? o->getComponent<T>() : nullptr;
}
}  // namespace

void ButtonBinding::start() {
    eng::Button* b = object().getComponent<eng::Button>();
    if (!b) {
        eng::warning("KFTOOL.ButtonBinding on " + object().path() + " has no Button beside it");
        return;
    }
    // The handler captures a Ref and tests it before use, instead of relying on a bare `this`.
    eng::Ref<ButtonBinding> self = this;
    b->onClick.subscribe([self] {
        if (self) self->Run();
    });
}

void ButtonBinding::Run() {
    if (call == "ShowSettingPanel") {
        // This action finds its panel through the manager and ignores `target`.
        if (UIManager* m = UIManager::Inst()) m->Show<SettingPanel>();
    } else if (call == "SettingPanel.UserAgreementBut") {
        if (auto* p = on<SettingPanel>(target)) p->UserAgreementBut();
    } else if (call == "SettingPanel.PrivacyPolicyBut") {
        if (auto* p = on<SettingPanel>(target)) p->PrivacyPolicyBut();
    } else if (call == "ExitPanel.SureClick") {
        // The leading :: picks the scene's own panel, not KFTOOL::ExitPanel, which has no
        // SureClick.
        if (auto* p = on<::ExitPanel>(target)) p->SureClick();
    } else if (call == "ExitPanel.CancleClick") {
        if (auto* p = on<::ExitPanel>(target)) p->CancleClick();
    } else {
        eng::warning("KFTOOL.ButtonBinding on " + object().path() + ": no such call " + call);
    }
}

}  // namespace KFTOOL
