// The toolkit's settings panel: sound on or off (stored as "WORKAUDIO", 1 for
// off, applied as the global audio pause whenever it is read), the user agreement
// and privacy pages, and per channel: the more-games button for "oppo", the
// contact line for "vivo".
#pragma once
#include <string>

#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "publisher/tool/UIBase.h"

namespace KFTOOL {

class SettingPanel : public UIBase {
    ENG_COMPONENT(SettingPanel, "KFTOOL.SettingPanel")
public:
    eng::Ref<eng::Button> ButClose;
    eng::Ref<eng::Button> ButAudio;
    eng::Ref<eng::Button> GengDuoJingCai;
    eng::Ref<eng::Image> ImAudio;
    /// Sprite shown while audio is on.
    std::string No;
    /// Sprite shown while audio is off.
    std::string Off;
    eng::Ref<eng::SceneObject> Email;

    template <class V>
    void fields(V& v) {
        v("ButClose", ButClose);
        v("ButAudio", ButAudio);
        v("GengDuoJingCai", GengDuoJingCai);
        v("ImAudio", ImAudio);
        v.resource("No", No, eng::ResourceKind::Sprite);
        v.resource("Off", Off, eng::ResourceKind::Sprite);
        v("Email", Email);
        v.state("audioState", audioState);
    }

    /// Reads "WORKAUDIO" and applies it to the global audio pause; true: sound on.
    bool AudioState();
    /// Switches sound on (true) or off and stores the choice.
    void AudioState(bool on);

    void UserAgreementBut();
    void PrivacyPolicyBut();

    /// Applies the stored choice at once, so that a game with sound off is silent
    /// from its first frame, before the panel's own first frame.
    void awake() override { AudioState(); }
    void start() override;

private:
    void refreshAudioImage();
    bool audioState = false;
};

}  // namespace KFTOOL
