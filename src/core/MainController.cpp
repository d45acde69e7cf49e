/*
 * Publishes the live controller through a static pointer and polls the input each frame for the
 * key that wipes stored settings.
 */
#include "core/MainController.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"

GameState MainController::state = GameState::InMenu;
MainController* MainController::instance_ = nullptr;

void MainController::awake() { instance_ = this; }

void MainController::onDestroy() { instance_ = nullptr; }

void MainController::EnableLight(bool enable) {
    // The whole object is switched, so whatever else sits on it follows the light.
    if (eng::Light* l = spotLight.get()) l->object().setActive(enable);
}

void MainController::Exit() { eng::world().quit(0); }

void MainController::update() {
    eng::World& w = eng::world();
    if (!w.input().getKeyDown("D")) return;
    eng::StoredSettings& s = w.settings();
    s.deleteAll();
    std::string err;
    // A failed save only raises a warning.
    if (!s.save(&err)) eng::warning(err);
    eng::log("删除数据");
}
