/*
 * Wires the three buttons of the exit panel, skipping any that is not set. Quit goes to the
 * application service and leaves the panel as it is, while continue and close share leavePanel.
 */
#include "publisher/tool/ExitPanel.h"

#include "engine/runtime/Log.h"
#include "publisher/sdk/ServiceManagers.h"
#include "publisher/tool/UIManager.h"

namespace KFTOOL {

namespace {

void leavePanel(const eng::Ref<ExitPanel>& p) {
    if (!p) return;
    // UIManager::backKey returns early while this flag is set, so without clearing it the panel
    // could not be opened again.
    if (UIManager* m = UIManager::Inst()) m->IsQuit(false);
    p->Hide();
}

}  // namespace

void ExitPanel::start() {
    eng::Ref<ExitPanel> self = this;
    if (eng::Button* b = ButExit.get())
        b->onClick.subscribe([] {
            eng::log("退出游戏");
            if (Kf::ToolManager* t = Kf::ToolManager::Instance()) t->ApplicationExit();
        });
    if (eng::Button* b = ButContinue.get())
        b->onClick.subscribe([self] {
            eng::log("继续游戏");
            leavePanel(self);
        });
    if (eng::Button* b = ButClose.get())
        b->onClick.subscribe([self] {
            eng::log("关闭退出界面");
            leavePanel(self);
        });
}

}  // namespace KFTOOL
