// Application-wide game state (menu or in the firework scene), the scene's main
// light for the day/night switch, quitting, and key D that wipes stored settings.
// The state is static so it outlives any controller; only the game screen writes it.
#pragma once
#include "core/GameTypes.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Component.h"

class MainController : public eng::Behaviour {
    ENG_COMPONENT(MainController, "MainController")
public:
    eng::Ref<eng::Light> spotLight;

    /// Menu or game; starts as InMenu and keeps its value across controllers.
    static GameState state;
    /// The single controller, or nullptr before creation and after destruction.
    static MainController* Instance() { return instance_; }

    template <class V>
    void fields(V& v) {
        v("spotLight", spotLight);
    }

    /// Shows (true) or hides the main light's object; nothing without a light.
    void EnableLight(bool enable);
    /// Asks the engine to quit the application.
    void Exit();

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    static MainController* instance_;
};
