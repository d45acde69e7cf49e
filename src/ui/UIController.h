// The game screen controller: switches between the menu and the game screen with
// the game state, and carries the camera-mode button handlers. Every new placed
// firework puts the camera back into object mode.
//
// For now it holds only the screen switch and the camera modes; the catalogue, the
// sky buttons, the layout button and the debug press come with the game screens.
// Its panels and buttons are optional references: an unset one is skipped.
#pragma once
#include "core/Pyrotechnics.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"

namespace eng {
class SceneObject;
}

class UIController : public eng::Behaviour {
    ENG_COMPONENT(UIController, "UIController")
public:
    eng::Ref<eng::SceneObject> panel_game;
    eng::Ref<eng::SceneObject> panel_menu;
    eng::Ref<eng::SceneObject> btn_camModeView;
    eng::Ref<eng::SceneObject> btn_camModeObj;

    template <class V>
    void fields(V& v) {
        v("panel_game", panel_game);
        v("panel_menu", panel_menu);
        v("btn_camModeView", btn_camModeView);
        v("btn_camModeObj", btn_camModeObj);
    }

    /// The single controller, or nullptr before creation and after destruction.
    static UIController* Instance() { return instance_; }

    /// To the game screen: game panel on, menu panel off, state InGame.
    void ToGame();
    /// To the menu: menu panel on, game panel off, state InMenu.
    void ToMenu();
    /// Camera to the spectator's view; offers the object-mode button instead.
    void SetCamViewMode();
    /// Camera back to orbiting the firework; offers the view-mode button instead.
    void SetCamObjectMode();

    void awake() override;
    void onDestroy() override;

private:
    static inline UIController* instance_ = nullptr;
    int spawnToken_ = 0;
};
