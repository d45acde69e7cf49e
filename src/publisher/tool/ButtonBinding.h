// What a scene button of the toolkit does when tapped, chosen by name from a fixed
// list, since a scene file cannot hold code: "ShowSettingPanel" (the game panel's
// settings control), "SettingPanel.UserAgreementBut", "SettingPanel.PrivacyPolicyBut"
// (on the settings panel `target`), "ExitPanel.SureClick", "ExitPanel.CancleClick"
// (on the scene's own exit panel `target`). Put it beside the Button.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"

namespace KFTOOL {

class ButtonBinding : public eng::Behaviour {
    ENG_COMPONENT(ButtonBinding, "KFTOOL.ButtonBinding")
public:
    std::string call;
    eng::Ref<eng::SceneObject> target;

    template <class V>
    void fields(V& v) {
        v("call", call);
        v("target", target);
    }

    void start() override;
    /// Does what `call` names; a name not on the list is a warning.
    void Run();
};

}  // namespace KFTOOL
