#include "core/PyroSpawner.h"

#include "engine/scene/World.h"

Pyrotechnics* PyroSpawner::CreateObject(const Pyrotechnics& pref, const eng::Vec3& pos) {
    eng::SceneObject* o = eng::world().instantiate(pref.object(), pos, eng::Quat::identity());
    auto* item = o ? o->getComponent<Pyrotechnics>() : nullptr;
    if (!item) return nullptr;
    item->SetIsLayout(false);
    item->UpdateInstallState(PyroInstallState::Installed);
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
