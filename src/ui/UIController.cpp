/*
 * Switches between the menu and game panels, fills the firework list, and turns taps, pointer
 * events and spawns into calls on the controllers behind them. awake() makes this object the
 * instance and subscribes to three global events; start() wires the buttons, builds the list and
 * opens the menu; update() makes the layout buttons follow the active layout copy; onDestroy()
 * ends the subscriptions. Calls into the ad and Android layers catch exceptions and log a warning,
 * so the UI carries on without them.
 */
#include "ui/UIController.h"

#include <algorithm>

#include "camera/CamController.h"
#include "core/MainController.h"
#include "core/PyroSpawner.h"
#include "core/PyrotechnicsController.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "input/PointerHandler.h"
#include "publisher/sdk/AndroidBridge.h"
#include "publisher/tool/AdManager.h"
#include "ui/UIelement_pyrotechnics.h"

namespace {

// An empty reference is skipped, so a panel or button that is not assigned does not stop a switch
// halfway.
void setShown(const eng::Ref<eng::SceneObject>& o, bool shown) {
    if (eng::SceneObject* p = o.get()) p->setActive(shown);
}

template <class T>
void setShown(const eng::Ref<T>& c, bool shown) {
    if (T* p = c.get()) p->object().setActive(shown);
}

/// Without a native side the ad layer throws; the menu must still come up.
bool skinVideoReady() {
    try {
        return KFTOOL::AdManager::Instance()->IsAdReady("skin_mfzs");
    } catch (const std::exception& e) {
        eng::warning(e.what());
        return false;
    }
}

/// Runs `fn` on each tap of the button, while the controller lives.
void bind(const eng::Ref<eng::Button>& b, UIController* ui, void (UIController::*fn)()) {
    eng::Button* button = b.get();
    if (!button) return;
    eng::Ref<UIController> self(ui);
    button->onClick.subscribe([self, fn] {
        if (UIController* c = self.get()) (c->*fn)();
    });
}

}  // namespace

// Positions and ids count from 1. Positions run down the columns while ids run along the rows, so
// the two are transposed within a page: with 3 rows and 2 columns, positions 1 to 6 give ids 1, 3,
// 5, 2, 4, 6.
int UIController::GetPyroIdByPosInList(int pos) const {
    const int r = rows_pyroList, c = columns_pyroList, s = r * c;
    // Without a usable grid the position serves as the id, which also keeps the divisions below
    // from dividing by zero.
    if (r <= 0 || c <= 0) return pos;
    int page = 0;
    // Takes whole pages off first. On pages of 6, position 8 gives page = 13 / 6 - 1 = 1 and pos =
    // 2; that maps to 3, and adding the page's 6 gives id 9.
    if (pos > s) {
        page = (pos + s - 1) / s - 1;
        pos -= page * s;
    }
    int column = (pos + r - 1) / r;
    int row = pos - r * (column - 1);
    return column + c * (row - 1) + page * s;
}

void UIController::UpdatePyroList() {
    eng::World& w = eng::world();
    for (auto& e : ui_pyroList)
        if (UIelement_pyrotechnics* entry = e.get()) w.destroy(&entry->object());
    ui_pyroList.clear();
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    // Tested after the old entries are gone, so a missing prefab, parent or controller leaves the
    // list empty rather than stale.
    if (!ui_pyroPref.get() || !pyroListParent.get() || !pc) return;
    const int n = int(pc->PyroPrefList().size());
    for (int pos = 1; pos <= n; ++pos) {
        Pyrotechnics* pref = pc->GetPyroPrefById(GetPyroIdByPosInList(pos));
        if (!pref) continue;
        if (UIelement_pyrotechnics* entry = CreateUIElement_pyro(pref->Id(), pref->Sprite(), pref->ADS))
            ui_pyroList.emplace_back(entry);
    }
}

UIelement_pyrotechnics* UIController::CreateUIElement_pyro(int id, const std::string& sprite, bool state) {
    eng::World& w = eng::world();
    eng::SceneObject* o = w.instantiate(ui_pyroPref->object(), &pyroListParent->object());
    auto* entry = o ? o->getComponent<UIelement_pyrotechnics>() : nullptr;
    if (!entry) return nullptr;
    entry->Ads = state;
    eng::log(std::to_string(id));
    // Hides an entry listed in `level` while the ad is not ready. It is still returned, so
    // UpdatePyroList keeps it and destroys it on the next rebuild. Readiness is asked here only,
    // so an ad that loads later does not reveal the entry by itself.
    if (!skinVideoReady() && std::find(level.begin(), level.end(), id) != level.end()) o->setActive(false);
    entry->SetId(id);
    entry->SetSprite(sprite);
    return entry;
}

void UIController::UpdatePyroSelection() {
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    if (!pc) return;
    Pyrotechnics* selected = pc->SelectedPyroPref();
    // 0 stands for no selection; the icon is then cleared below, whereas ToGame() leaves it as it
    // was.
    const int n = selected ? selected->Id() : 0;
    // Select(true) picks again, which places a firework; copy the list first.
    std::vector<eng::Ref<UIelement_pyrotechnics>> entries = ui_pyroList;
    for (auto& e : entries)
        if (UIelement_pyrotechnics* entry = e.get()) entry->Select(entry->Id() == n);
    if (eng::Image* img = img_selectedPyro.get()) img->sprite = selected ? selected->Sprite() : std::string();
}

// Matches the pressed object by id: the debug control starts the hold timer that Up() reads, and
// the layout button asks for a layout copy.
void UIController::CheckPointerDown(PointerHandler* pointer) {
    if (!pointer) return;
    if (pointer->ObjectId() == _debugControlId) Down();
    if (pointer->ObjectId() != _layoutButtonId) return;
    if (PyrotechnicsController* pc = PyrotechnicsController::Instance()) pc->CreateLayout();
}

void UIController::EnablePanel_Game(bool enable) { setShown(panel_game, enable); }
void UIController::EnablePanel_Menu(bool enable) { setShown(panel_menu, enable); }

void UIController::ToGame() {
    EnablePanel_Game(true);
    EnablePanel_Menu(false);
    MainController::state = GameState::InGame;
    // The game panel shows the icon of what was just picked.
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    if (eng::Image* img = img_selectedPyro.get())
        if (Pyrotechnics* p = pc ? pc->SelectedPyroPref() : nullptr) img->sprite = p->Sprite();
}

void UIController::ToMenu() {
    EnablePanel_Game(false);
    EnablePanel_Menu(true);
    MainController::state = GameState::InMenu;
    // Comes after the panels and state have switched, so an exception from the ad layer cannot
    // keep the player out of the menu.
    try {
        KFTOOL::AdManager::Instance()->OpenAd("level_fail");
    } catch (const std::exception& e) {
        eng::warning(e.what());
    }
}

// The two skybox buttons act as one toggle: the one for the current state hides and its opposite
// shows, even without a MainController.
void UIController::ChangleSkyboxToDay() {
    setShown(btn_skyboxToDay, false);
    setShown(btn_skyboxToNight, true);
    if (MainController* m = MainController::Instance()) m->EnableLight(true);
}

void UIController::ChangleSkyboxToNight() {
    setShown(btn_skyboxToDay, true);
    setShown(btn_skyboxToNight, false);
    if (MainController* m = MainController::Instance()) m->EnableLight(false);
}

void UIController::SetCamViewMode() {
    setShown(btn_camModeView, false);
    setShown(btn_camModeObj, true);
    if (CamController* rig = CamController::Instance()) rig->SetMode(CameraMode::View);
}

// Runs on a button tap and also for each newly spawned firework, through the subscription made in
// awake().
void UIController::SetCamObjectMode() {
    setShown(btn_camModeView, true);
    setShown(btn_camModeObj, false);
    if (CamController* rig = CamController::Instance()) rig->SetMode(CameraMode::Object);
}

void UIController::Down() {
    time = float(eng::world().clock().realtimeSinceStartup);
    eng::log("Down:" + eng::formatFloat(time));
}

void UIController::Up() {
    const float now = float(eng::world().clock().realtimeSinceStartup);
    const float d = now - time;
    // The hold must last more than 4 real seconds: pressed at 10.0 and released at 14.5 makes the
    // call, released at 13.0 only logs.
    if (d > 4) {
        eng::log("调用调试");
        try {
            Kf::AndroidBridge::Instance()->CallFun("screenDebugDialog");
        } catch (const std::exception& e) {
            eng::warning(e.what());
        }
    }
    eng::log(eng::formatFloat(now) + "Up:" + eng::formatFloat(d));
}

// Does not test whether the copy can be installed: update() keeps the button disabled unless it
// can.
void UIController::InstallLayout() {
    if (PyroSpawner* s = PyroSpawner::Instance())
        if (Pyrotechnics* copy = s->LayoutActive()) copy->Install();
}

void UIController::CancelLayout() {
    if (PyroSpawner* s = PyroSpawner::Instance()) s->CancelLayout();
}

void UIController::OpenSettings() {
    if (onOpenSettings)
        onOpenSettings();
    else
        eng::log("设置");
}

void UIController::showLayoutControls(bool layoutActive) {
    // update() calls this every frame; the remembered value leaves the objects alone until the
    // layout starts or ends.
    if (int(layoutActive) == layoutShown_) return;
    layoutShown_ = int(layoutActive);
    setShown(layoutBar, layoutActive);
    setShown(btn_layout, !layoutActive);
}

void UIController::awake() {
    // The controller that wakes last takes over; the handlers below compare against `instance_`,
    // so an earlier one falls silent without unsubscribing.
    instance_ = this;
    // A scene may carry a bare controller in its base too: only the instance answers.
    pointerToken_ = PointerHandler::OnDown.subscribe([this](PointerHandler* p) {
        if (instance_ == this) CheckPointerDown(p);
    });
    upToken_ = PointerHandler::OnUp.subscribe([this](PointerHandler* p) {
        if (instance_ == this && p && p->ObjectId() == _debugControlId) Up();
    });
    spawnToken_ = PyroSpawner::OnSpawnNewPyroObject.subscribe([this](Pyrotechnics*) {
        if (instance_ == this) SetCamObjectMode();
    });
}

void UIController::start() {
    bind(btn_camModeView, this, &UIController::SetCamViewMode);
    bind(btn_camModeObj, this, &UIController::SetCamObjectMode);
    bind(btn_skyboxToNight, this, &UIController::ChangleSkyboxToNight);
    bind(btn_skyboxToDay, this, &UIController::ChangleSkyboxToDay);
    bind(btn_install, this, &UIController::InstallLayout);
    bind(btn_cancel, this, &UIController::CancelLayout);
    bind(btn_toMenu, this, &UIController::ToMenu);
    bind(btn_settings, this, &UIController::OpenSettings);
    UpdatePyroList();
    // Sets the panels directly rather than through ToMenu(), so start-up opens no "level_fail" ad
    // and leaves the game state untouched.
    EnablePanel_Game(false);
    EnablePanel_Menu(true);
}

void UIController::update() {
    PyroSpawner* s = PyroSpawner::Instance();
    Pyrotechnics* copy = s ? s->LayoutActive() : nullptr;
    showLayoutControls(copy != nullptr);
    // Asked every frame because the copy's install state can change while it is being placed.
    // Without a copy the button is disabled and InstallState() is not called.
    if (eng::Button* b = btn_install.get())
        b->interactable = copy && copy->InstallState() == PyroInstallState::CanBeInstalled;
}

void UIController::onDestroy() {
    // Clears only its own registration, since another controller may have taken the place by now.
    if (instance_ == this) instance_ = nullptr;
    // The handlers hold a bare `this`, so they must be removed before the object goes; a later
    // event would otherwise call into freed memory.
    PointerHandler::OnDown.unsubscribe(pointerToken_);
    PointerHandler::OnUp.unsubscribe(upToken_);
    PyroSpawner::OnSpawnNewPyroObject.unsubscribe(spawnToken_);
}
