/*
 * Carries out a firework item's state changes. The two setters ignore an unchanged value, store a
 * new one and only then signal, so subscribers read the new state. Trigger notices move a layout
 * copy between red and green, and Install() accepts only a green one. A tap sets `activ` at once
 * and leaves the camera change for half a second later.
 */
#include "core/Pyrotechnics.h"

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "ui/GuidancePanel.h"
#include "ui/UIController.h"

void Pyrotechnics::SetIsLayout(bool layout) {
    if (layout == _isLayout) return;
    _isLayout = layout;
    eng::log(std::string("SetIsLayout: ") + eng::formatBool(layout));
    if (OnUpdateLayoutState.hasSubscribers()) OnUpdateLayoutState(this);
}

void Pyrotechnics::UpdateInstallState(PyroInstallState newState) {
    // onTriggerStay() can report the same overlap again and again; without this test each notice
    // would copy the material and signal anew.
    if (newState == _installState) return;
    _installState = newState;
    eng::log(std::string("UpdateInstallState: ") + enumInfo(newState).nameOf(int(newState)));
    UpdateIndicator();
    if (OnUpdateInstallState.hasSubscribers()) OnUpdateInstallState(this);
    if (_id == 1) {
        eng::StoredSettings& s = eng::world().settings();
        // The stored WORKALPHA value limits this to one time: the first state change of an item
        // numbered 1 finds 0 and writes 1, and later changes find 1.
        if (s.getInt("WORKALPHA", 0) == 0) {
            if (GuidancePanel* g = GuidancePanel::Inst()) g->SetAlpha(true);
            s.setInt("WORKALPHA", 1);
        }
    }
}

void Pyrotechnics::UpdateIndicator() {
    eng::log("Update install state indicator");
    auto* r = getComponent<eng::MeshRenderer>();
    // Without a renderer on the same object only the colour is skipped; the state is already
    // stored and the signal still goes out.
    if (!r) return;
    // A private copy, so that the colour shows on this item only.
    auto copy = r->material ? std::make_shared<eng::Material>(*r->material) : std::make_shared<eng::Material>();
    switch (_installState) {
        case PyroInstallState::Installed: copy->color = {1, 1, 1, 1}; break;
        case PyroInstallState::NotCanBeInstalled: copy->color = {1, 0, 0, 1}; break;
        case PyroInstallState::CanBeInstalled: copy->color = {0, 1, 0, 1}; break;
    }
    r->material = copy;
}

void Pyrotechnics::Install() {
    if (!_isLayout || _installState != PyroInstallState::CanBeInstalled) return;
    // Clearing the flag first means OnUpdateLayoutState fires before OnPyroInstalled, and a second
    // Install() stops at the test above.
    SetIsLayout(false);
    eng::log("pyro installed");
    if (OnPyroInstalled.hasSubscribers()) OnPyroInstalled(this);
}

void Pyrotechnics::onTriggerStay(eng::Collider& other) {
    if (_isLayout && other.object().tag == "Pyro") UpdateInstallState(PyroInstallState::NotCanBeInstalled);
}

void Pyrotechnics::onTriggerExit(eng::Collider& other) {
    if (_isLayout && other.object().tag == "Pyro") UpdateInstallState(PyroInstallState::CanBeInstalled);
}

void Pyrotechnics::onPointerClick(const eng::PointerEvent&) {
    eng::log("点火");
    activ = true;
    // The callback captures nothing and looks the UI up when it runs, so it holds no pointer to
    // this item.
    eng::world().delayedCall(
        0.5f,
        [] {
            if (UIController* ui = UIController::Instance()) ui->SetCamViewMode();
        },
        true);
    if (GuidancePanel* g = GuidancePanel::Inst()) g->SetAlpha(false);
}

void Pyrotechnics::onDestroy() {
    eng::World& w = eng::world();
    for (eng::SceneObject* o : w.findAllWithTag("Exp")) w.destroy(o);
}
