/*
 * Keeps the stored sound choice, the audio pause and the icon in step, and fits the panel to the
 * channel. Reading the state also applies it, so both AudioState overloads set the pause. start
 * wires the buttons, hides what the channel does not use and draws the icon last.
 */
#include "publisher/tool/SettingPanel.h"

#include "engine/audio/AudioSystem.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "publisher/sdk/ServiceManagers.h"

namespace KFTOOL {

namespace {

std::string channel() {
    Kf::CoreManager* c = Kf::CoreManager::Instance();
    return c ? c->GetChannel() : "";
}

}  // namespace

bool SettingPanel::AudioState() {
    eng::World& w = object().world();
    // The stored value is inverted: 0 or a missing entry means sound on, and any other value means
    // off.
    int v = w.settings().getInt("WORKAUDIO", 0);
    audioState = v == 0;
    w.audio().setPaused(v != 0);
    return audioState;
}

void SettingPanel::AudioState(bool on) {
    eng::World& w = object().world();
    w.audio().setPaused(!on);
    audioState = on;
    w.settings().setInt("WORKAUDIO", on ? 0 : 1);
}

void SettingPanel::UserAgreementBut() {
    eng::log("用户");
    if (Kf::CoreManager* c = Kf::CoreManager::Instance()) c->OpenUserAgreementByWeb();
}

void SettingPanel::PrivacyPolicyBut() {
    eng::log("隐私");
    if (Kf::CoreManager* c = Kf::CoreManager::Instance()) c->OpenPrivacyPolicy();
}

void SettingPanel::refreshAudioImage() {
    // Calling AudioState here also sets the audio pause again; without an image the call is
    // skipped.
    if (eng::Image* im = ImAudio.get()) im->sprite = AudioState() ? No : Off;
}

void SettingPanel::start() {
    eng::Ref<SettingPanel> self = this;
    if (eng::Button* b = ButClose.get())
        b->onClick.subscribe([self] {
            if (self) self->Hide();
        });
    if (eng::Button* b = ButAudio.get())
        b->onClick.subscribe([self] {
            if (!self) return;
            // With 0 stored, the inner call gives true, so the outer one pauses the audio and
            // stores 1; the refresh then shows Off. The next click reverses this.
            self->AudioState(!self->AudioState());
            self->refreshAudioImage();
        });
    if (channel() == "oppo") {
        if (eng::Button* b = GengDuoJingCai.get())
            b->onClick.subscribe([] {
                eng::log("打开oppo更多精彩");
                if (Kf::PayManager* p = Kf::PayManager::Instance()) p->OpenMoreGame();
            });
    } else if (eng::Button* b = GengDuoJingCai.get()) {
        // Outside "oppo" the button is hidden and gets no handler.
        b->object().setActive(false);
    }
    // Checked apart from the branch above, because the contact line belongs to a different
    // channel: "oppo" shows the button without the line, "vivo" the line without the button.
    if (channel() != "vivo")
        if (eng::SceneObject* e = Email.get()) e->setActive(false);
    refreshAudioImage();
}

}  // namespace KFTOOL
