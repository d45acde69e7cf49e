/*
 * Turns a catalogue number into a placed firework and a camera set up for it. The number selects a
 * template, the template's height goes into the spawn point, and the spawner clones it there. The
 * clone's own values then drive the camera. Layout copies start from the same selection but leave
 * `spawned_` alone.
 */
#include "core/PyrotechnicsController.h"

#include "camera/CamController.h"
#include "core/PyroSpawner.h"
#include "engine/scene/World.h"

eng::Vec3 PyrotechnicsController::SpawnPoint() {
    // The height is written back into the field, so it outlasts the selection: (2, 0, 3) with a
    // template height of 10 becomes (2, 10, 3) and stays so until another template is selected and
    // asked for.
    if (Pyrotechnics* s = selected_.get()) _spawnPoint = {_spawnPoint.x, s->Height(), _spawnPoint.z};
    return _spawnPoint;
}

Pyrotechnics* PyrotechnicsController::GetPyroPrefById(int id) const {
    for (const auto& r : _pyroPrefList)
        if (Pyrotechnics* p = r.get(); p && p->Id() == id) return p;
    return nullptr;
}

void PyrotechnicsController::SelectPyroPref(int id) {
    Pyrotechnics* p = GetPyroPrefById(id);
    // Picking the selected template again sends no signal. An unknown number gives nullptr, which
    // clears the selection.
    if (p == selected_.get()) return;
    selected_ = p;
    if (OnUpdateSelectedPyroPref.hasSubscribers()) OnUpdateSelectedPyroPref();
}

void PyrotechnicsController::SelectAndSpawnPref(int id) {
    // Must come before SpawnPoint(), which takes its height from the selection.
    SelectPyroPref(id);
    CamController* cam = CamController::Instance();
    PyroSpawner* spawner = PyroSpawner::Instance();
    Pyrotechnics* pref = selected_.get();
    if (spawner && pref)
        spawned_ = spawner->CreateObject(*pref, SpawnPoint());
    else
        spawned_.reset();
    // The catalogue only picks existing templates while the rig exists; a pick the
    // harness makes of an unknown number, or before the rig exists, stops here.
    Pyrotechnics* spawned = spawned_.get();
    if (!cam || !spawned) return;
    cam->ResetCamPos();
    cam->SetZoomDistance(spawned->StartDistance(), spawned->MinDistance());
    cam->SetStartAngle();
    // The view-mode values go to the rig named by CamContr, while the calls above go to
    // CamController::Instance().
    if (eng::SceneObject* rigObj = CamContr.get())
        if (auto* rig = rigObj->getComponent<CamController>()) {
            rig->_viewModeStartPosBehindTarget = spawned->ViewPos;
            rig->_viewModeZoomDistanceMin = spawned->ZoomMin;
            rig->_viewModeZoomDistanceMax = spawned->ZoomMax;
        }
}

void PyrotechnicsController::CreateLayout() {
    Pyrotechnics* pref = selected_.get();
    PyroSpawner* spawner = PyroSpawner::Instance();
    if (pref && spawner) spawner->CreateLayout(*pref);
}

void PyrotechnicsController::DestroySpawnedPyro() {
    Pyrotechnics* s = spawned_.get();
    if (!s) return;
    eng::world().destroy(&s->object());
    if (OnDestroySpawnedPyro.hasSubscribers()) OnDestroySpawnedPyro();
}
