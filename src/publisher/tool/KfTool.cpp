/*
 * Brings the toolkit's manager into the world from a template, at most one at a time.
 */
#include "publisher/tool/KfTool.h"

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "publisher/tool/UIManager.h"

namespace KFTOOL {

void KfTool::StartKfTool() {
    eng::World& w = eng::world();
    // Makes repeated calls harmless: a manager kept from an earlier scene is found here and no
    // second clone is made.
    if (w.findObjectOfType<UIManager>()) return;
    eng::SceneObject* t = w.findTemplate("UIManager");
    if (!t) {
        eng::warning("no template UIManager: the system panels are missing");
        return;
    }
    eng::SceneObject* clone = w.instantiate(*t);
    clone->name = "UIManager";
    clone->keepAcrossLoads = true;
}

}  // namespace KFTOOL
