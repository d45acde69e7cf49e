#include "core/Pyrotechnics.h"

#include <memory>
#include <optional>

#include "engine/input/InputState.h"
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
    if (newState == _installState) return;
    _installState = newState;
    eng::log(std::string("UpdateInstallState: ") + enumInfo(newState).nameOf(int(newState)));
    UpdateIndicator();
    if (OnUpdateInstallState.hasSubscribers()) OnUpdateInstallState(this);
    if (_id == 1) {
        eng::StoredSettings& s = eng::world().settings();
        if (s.getInt("WORKALPHA", 0) == 0) {
            if (GuidancePanel* g = GuidancePanel::Inst()) g->SetAlpha(true);
            s.setInt("WORKALPHA", 1);
        }
    }
}

void Pyrotechnics::UpdateIndicator() {
    eng::log("Update install state indicator");
    auto* r = getComponent<eng::MeshRenderer>();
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

void Pyrotechnics::onPointerDown(const eng::PointerEvent& e) { presses_[e.pointerId] = Press{{e.x, e.y}}; }

namespace {
/// Where pointer `id` (-1 the mouse, else a finger) is this frame, or nothing once it
/// has let go. A held finger that is not reported this frame keeps its place.
std::optional<eng::Vec2> heldAt(const eng::InputState& in, int id, eng::Vec2 last) {
    if (id < 0) {
        if (!in.getMouseButton(0)) return std::nullopt;
        return in.mousePosition();
    }
    for (const eng::Touch& t : in.touches())
        if (t.fingerId == id) {
            if (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled) return std::nullopt;
            return t.position;
        }
    return last;
}
}  // namespace

void Pyrotechnics::update() {
    // Watching the whole hold, not just its two ends: a drag that wanders off and comes
    // back to let go where it began is still a drag.
    if (presses_.empty()) return;
    const eng::InputState& in = eng::world().input();
    for (auto it = presses_.begin(); it != presses_.end();) {
        std::optional<eng::Vec2> now = heldAt(in, it->first, it->second.at);
        if (!now) {
            it = presses_.erase(it);
            continue;
        }
        if ((*now - it->second.at).length() > in.dragThreshold()) it->second.dragged = true;
        ++it;
    }
}

void Pyrotechnics::onPointerClick(const eng::PointerEvent& e) {
    auto it = presses_.find(e.pointerId);
    if (it == presses_.end()) return;
    Press press = it->second;
    presses_.erase(it);
    if (press.dragged || (eng::Vec2{e.x, e.y} - press.at).length() > eng::world().input().dragThreshold()) return;
    Ignite();
}

void Pyrotechnics::Ignite() {
    eng::log("点火");
    activ = true;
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
