/*
 * Copies a firework template, either as an installed firework or as a layout still waiting to be
 * installed. layoutActive_ remembers the layout from CreateLayout until CancelLayout destroys it
 * or the OnPyroInstalled signal, subscribed to in awake, reports it installed.
 */
#include "core/PyroSpawner.h"

#include "engine/scene/World.h"

Pyrotechnics* PyroSpawner::CreateObject(const Pyrotechnics& pref, const eng::Vec3& pos) {
    eng::SceneObject* o = eng::world().instantiate(pref.object(), pos, eng::Quat::identity());
    auto* item = o ? o->getComponent<Pyrotechnics>() : nullptr;
    if (!item) return nullptr;
    item->SetIsLayout(false);
    item->UpdateInstallState(PyroInstallState::Installed);
    // Raised last, so subscribers receive a copy whose layout flag and install state are already
    // set.
    if (OnSpawnNewPyroObject.hasSubscribers()) OnSpawnNewPyroObject(item);
    return item;
}

Pyrotechnics* PyroSpawner::CreateLayout(const Pyrotechnics& pref) {
    eng::SceneObject* o = eng::world().instantiate(pref.object(), nullptr);
    auto* item = o ? o->getComponent<Pyrotechnics>() : nullptr;
    if (!item) return nullptr;
    o->transform().setPosition({0, 0, 0});
    item->SetIsLayout(true);
    item->UpdateInstallState(PyroInstallState::CanBeInstalled);
    layoutActive_ = item;
    return item;
}

void PyroSpawner::CancelLayout() {
    Pyrotechnics* item = layoutActive_.get();
    layoutActive_ = nullptr;
    if (item) eng::world().destroy(&item->object());
}

void PyroSpawner::awake() {
    instance_ = this;
    // An installed copy is a placed firework now, no longer the layout.
    installedToken_ = Pyrotechnics::OnPyroInstalled.subscribe([this](Pyrotechnics* p) {
        // Installing some other firework leaves the current layout in place.
        if (p == layoutActive_.get()) layoutActive_ = nullptr;
    });
}

void PyroSpawner::onDestroy() {
    instance_ = nullptr;
    // The handler captures this, so it must not outlive the spawner.
    Pyrotechnics::OnPyroInstalled.unsubscribe(installedToken_);
}
