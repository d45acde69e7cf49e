/*
 * Turns changes of MainController::state into stage enter and finish calls by comparing it with
 * the state of the previous frame.
 */
#include "publisher/tool/StageStatsBinding.h"

#include "core/MainController.h"
#include "publisher/tool/TJ.h"

void StageStatsBinding::start() {
    // Starting from the current state keeps the first update from taking it for a change.
    last_ = MainController::state;
}

void StageStatsBinding::update() {
    GameState now = MainController::state;
    if (now == last_) return;
    if (now == GameState::InGame)
        TJ::inst()->StageEnter();
    else if (last_ == GameState::InGame)
        TJ::inst()->StageFinish();
    last_ = now;
}
