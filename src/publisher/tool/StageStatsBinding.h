// The scene's binding of the stage statistics: a stage is the time spent with a
// firework, from the catalogue pick that enters the game screen to the return to
// the menu. It watches the game state each frame rather than hooking the screens,
// so that every way into and out of the game screen counts the same.
#pragma once
#include "core/GameTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class StageStatsBinding : public eng::Behaviour {
    ENG_COMPONENT(StageStatsBinding, "StageStatsBinding")
public:
    template <class V>
    void fields(V&) {}

    void start() override;
    void update() override;

private:
    GameState last_ = GameState::InMenu;
};
