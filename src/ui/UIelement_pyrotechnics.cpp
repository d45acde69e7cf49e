#include "ui/UIelement_pyrotechnics.h"

#include <charconv>

#include "core/PyrotechnicsController.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "ui/UIController.h"

namespace {

/// The icon's number when its name is a plain decimal integer.
bool decimal(const std::string& s, int& n) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

void UIelement_pyrotechnics::start() {}

void UIelement_pyrotechnics::SetSprite(const std::string& sprite) {
    int n = 0;
    if (decimal(sprite, n) && n >= 1 && n <= int(ItemName.size())) {
        // TODO(engine ui): _name's text becomes ItemName[n - 1].
    }
    eng::StoredSettings& s = eng::world().settings();
    if (eng::SceneObject* lock = BtnAds.get()) lock->setActive(Ads && s.getInt("FIREWORKADS" + sprite, 0) == 0);
}

void UIelement_pyrotechnics::Select(bool select) {
    if (eng::SceneObject* mark = _img_selected.get()) mark->setActive(select);
    if (select)
        if (PyrotechnicsController* pc = PyrotechnicsController::Instance()) pc->SelectAndSpawnPref(id_);
}

void UIelement_pyrotechnics::OnClick() {
    if (PyrotechnicsController* pc = PyrotechnicsController::Instance()) pc->SelectAndSpawnPref(id_);
    if (UIController* ui = UIController::Instance()) ui->ToGame();
    if (eng::SceneObject* finger = game.get()) eng::world().destroy(finger);
}

void UIelement_pyrotechnics::OnAdsClick() { eng::log("点击广告"); }
