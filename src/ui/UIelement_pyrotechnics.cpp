/*
 * Fills a catalogue entry from a sprite name and wires its two buttons, one to pick the firework
 * and one to unlock it. The icon's sprite name is the key to both the stored unlock and the
 * first-run guide, so SetSprite writes the icon before it reads the settings, and OnAdsClick later
 * reads the same name back. A pick goes through PyrotechnicsController, then UIController, and
 * either is skipped when it has no instance.
 */
#include "ui/UIelement_pyrotechnics.h"

#include <charconv>

#include "core/PyrotechnicsController.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "publisher/tool/AdManager.h"
#include "ui/GuideManager.h"
#include "ui/UIController.h"

namespace {

/// The icon's number when its name is a plain decimal integer.
bool decimal(const std::string& s, int& n) {
    if (s.empty()) return false;
    // from_chars takes a leading minus but no plus sign or spaces. The end check turns away a name
    // such as "12a", though n is already 12 by then, so n counts only when this returns true.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

eng::Image* UIelement_pyrotechnics::Image_icon() {
    if (!_img_icon.get()) _img_icon = getComponent<eng::Image>();
    return _img_icon.get();
}

std::string UIelement_pyrotechnics::iconName() {
    eng::Image* icon = Image_icon();
    return icon ? icon->sprite : std::string();
}

void UIelement_pyrotechnics::start() {
    btn_select = getComponent<eng::Button>();
    // The click handlers hold this Ref rather than a raw pointer and test it on each call.
    eng::Ref<UIelement_pyrotechnics> self(this);
    if (eng::Button* b = btn_select.get())
        b->onClick.subscribe([self] {
            if (UIelement_pyrotechnics* e = self.get()) e->OnClick();
        });
    if (eng::Button* b = BtnAds.get())
        b->onClick.subscribe([self] {
            if (UIelement_pyrotechnics* e = self.get()) e->OnAdsClick();
        });
}

void UIelement_pyrotechnics::SetSprite(const std::string& sprite) {
    int n = 0;
    // An icon number beyond the names keeps the template's name.
    if (decimal(sprite, n) && n >= 1 && n <= int(ItemName.size()))
        if (eng::Text* t = _name.get()) t->text = ItemName[size_t(n - 1)];
    if (eng::Image* icon = Image_icon()) icon->sprite = sprite;
    // The lock goes off first and comes back only for an Ads entry with no stored unlock, whatever
    // state the template left it in.
    if (eng::Button* lock = BtnAds.get()) lock->object().setActive(false);
    const std::string shown = iconName();
    eng::World& w = object().world();
    eng::StoredSettings& s = w.settings();
    if (Ads && s.getInt("FIREWORKADS" + shown, 0) == 0)
        if (eng::Button* lock = BtnAds.get()) lock->object().setActive(true);
    if (shown != "1" || s.getInt("WORKALPHA", 0) != 0) return;
    // The entry was just made: lay it out so the finger and the hole find it in place.
    w.ui().layout(w);
    eng::SceneObject* finger = eng::Resources::instantiate(w, "Finger");
    auto* entryRect = getComponent<eng::RectTransform>();
    auto* fingerRect = finger ? finger->getComponent<eng::RectTransform>() : nullptr;
    if (finger) {
        // Kept so that OnClick can destroy the finger.
        game = finger;
        if (fingerRect) {
            fingerRect->setParent(&transform(), true);
            fingerRect->setAnchoredPosition({0, 0});
        } else {
            finger->transform().setParent(&transform(), true);
        }
        finger->transform().setLocalPosition({0, 0, 0});
    }
    // If no finger could be made, the guide still shows, with an empty content list.
    GuideManager::inst().SetGuide({entryRect}).SetGuideContent(fingerRect ? std::vector<eng::RectTransform*>{fingerRect}
                                                                            : std::vector<eng::RectTransform*>{})
        .ShowGuide(true);
}

// Clearing only hides the mark; selecting also spawns the firework, so it is more than a visual
// change.
void UIelement_pyrotechnics::Select(bool select) {
    if (eng::Image* mark = _img_selected.get()) mark->object().setActive(select);
    if (select)
        if (PyrotechnicsController* pc = PyrotechnicsController::Instance()) pc->SelectAndSpawnPref(id_);
}

void UIelement_pyrotechnics::OnClick() {
    if (PyrotechnicsController* pc = PyrotechnicsController::Instance()) pc->SelectAndSpawnPref(id_);
    if (UIController* ui = UIController::Instance()) ui->ToGame();
    if (eng::SceneObject* finger = game.get()) object().world().destroy(finger);
    GuideManager::inst().HideGuide();
}

void UIelement_pyrotechnics::OnAdsClick() {
    eng::log("点击广告");
    eng::Ref<UIelement_pyrotechnics> self(this);
    // On a failed video, or once the entry is gone, nothing is stored and the firework stays
    // locked.
    auto done = [self](bool ok) {
        UIelement_pyrotechnics* e = self.get();
        if (!ok || !e) return;
        eng::log("视频播放成功");
        if (eng::Button* lock = e->BtnAds.get()) lock->object().setActive(false);
        // The same key that SetSprite reads, so a rebuilt entry comes up without its lock.
        e->object().world().settings().setInt("FIREWORKADS" + e->iconName(), 1);
    };
    try {
        KFTOOL::AdManager::Instance()->OpenAd("skin_mfzs", done);
    } catch (const std::exception& ex) {
        eng::warning(ex.what());
    }
}
