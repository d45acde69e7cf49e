// The catalogue of firework templates, the current selection, the firework placed
// last and the spawn point. A catalogue pick selects a template by its number,
// places a clone at the spawn point and sets the camera rig up for it.
#pragma once
#include <vector>

#include "core/Pyrotechnics.h"
#include "engine/math/Vec.h"
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class PyrotechnicsController : public eng::Behaviour {
    ENG_COMPONENT(PyrotechnicsController, "PyrotechnicsController")
public:
    eng::Ref<eng::SceneObject> CamContr;
    eng::Vec3 _spawnPoint;
    std::vector<eng::Ref<Pyrotechnics>> _pyroPrefList;

    template <class V>
    void fields(V& v) {
        v("CamContr", CamContr);
        v("_spawnPoint", _spawnPoint);
        v("_pyroPrefList", _pyroPrefList);
        v.state("SelectedPyroPref", selected_);
        v.state("SpawnedPyro", spawned_);
    }

    static PyrotechnicsController* Instance() { return instance_; }
    const std::vector<eng::Ref<Pyrotechnics>>& PyroPrefList() const { return _pyroPrefList; }
    Pyrotechnics* SelectedPyroPref() const { return selected_.get(); }
    /// The firework placed by the last pick; absent once destroyed.
    Pyrotechnics* SpawnedPyro() const { return spawned_.get(); }
    /// The spawn point; while a template is selected its height becomes the template's.
    eng::Vec3 SpawnPoint();

    static inline eng::Signal<> OnUpdateSelectedPyroPref;
    static inline eng::Signal<> OnDestroySpawnedPyro;

    /// First template numbered `id`, or nullptr.
    Pyrotechnics* GetPyroPrefById(int id) const;
    void SelectPyroPref(int id);
    /// The catalogue pick: select, place at the spawn point, set the camera up.
    void SelectAndSpawnPref(int id);
    /// Raises a layout copy of the selected template; nothing without a selection.
    void CreateLayout();
    /// Destroys the firework placed last (and with it every "Exp" object).
    void DestroySpawnedPyro();

    void awake() override { instance_ = this; }
    void onDestroy() override { instance_ = nullptr; }

private:
    static inline PyrotechnicsController* instance_ = nullptr;
    eng::Ref<Pyrotechnics> selected_;
    eng::Ref<Pyrotechnics> spawned_;
};
