/*
 * Quits through the object's world, or hides the panel without touching UIManager's quit flag.
 */
#include "publisher/tool/SceneExitPanel.h"

#include "engine/scene/World.h"

void ExitPanel::SureClick() {
    object().world().quit(0);
}

void ExitPanel::CancleClick() {
    object().setActive(false);
}
