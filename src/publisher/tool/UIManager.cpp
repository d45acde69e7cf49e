/*
 * Collects the panels below the manager by type, opens the banner and handles the back key. awake
 * fills the table that panel() reads, so lookups before it find nothing. backKey either leaves the
 * exit to the channel or opens the toolkit's own panel, with a flag that ExitPanel clears on
 * closing.
 */
#include "publisher/tool/UIManager.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/AndroidBridge.h"
#include "publisher/sdk/Extend/SingletonSupport.h"
#include "publisher/sdk/ServiceManagers.h"
#include "publisher/tool/AdManager.h"
#include "publisher/tool/ExitPanel.h"

namespace KFTOOL {

bool UIManager::IsDebug() {
    // The Windows editor gets its answer here, without a question to the bridge.
    if (Kf::runsInEditorOnWindows()) return false;
    return Kf::AndroidBridge::Ask<bool>("ISDEBUG");
}

UIBase* UIManager::panel(const std::type_index& type) const {
    // The key is the exact class, so asking for a base class does not find a derived panel.
    auto it = DicUIPanel.find(type);
    return it == DicUIPanel.end() ? nullptr : it->second.get();
}

// Every active element of the subtree looks at its direct children, active or not.
void UIManager::registerPanels(eng::SceneObject& o) {
    // An inactive panel directly under an active object is registered by its parent, but the
    // search stops there, so panels nested inside it are not.
    if (!o.activeInHierarchy()) return;
    eng::Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        eng::SceneObject& child = t.getChild(i)->object();
        for (UIBase* p : child.getComponents<UIBase>()) {
            // typeid on the dereferenced pointer gives the panel's actual class, not UIBase.
            std::type_index type(typeid(*p));
            if (DicUIPanel.count(type)) continue;  // one panel per type: the first found
            eng::log("添加:" + child.name + " (" + Kf::Extend::fullTypeName(typeid(*p)) + ")");
            DicUIPanel[type] = p;
        }
    }
    // Going deeper only after the direct children are done lets a direct child win over a nested
    // panel of the same type.
    for (int i = 0; i < t.childCount(); ++i) registerPanels(t.getChild(i)->object());
}

void UIManager::awake() {
    registerPanels(object());
    // Set last, so inst_ does not point here before the panels are registered.
    inst_ = this;
}

void UIManager::start() {
    AdManager::Instance()->OpenAd("banner");
}

void UIManager::update() {
    if (object().world().input().getKeyUp("Escape")) backKey();
}

void UIManager::backKey() {
    Kf::PayManager* pay = Kf::PayManager::Instance();
    if (pay && pay->IsSupportExit()) {
        pay->OpenExitGame();
        return;
    }
    // While the exit panel is open, a further press neither saves, opens another ad nor shows the
    // panel again.
    if (IsQuit()) return;
    eng::StoredSettings& s = object().world().settings();
    std::string err;
    // Saved before the panel offers a way to quit; a failed save is a warning and the panel still
    // opens.
    if (!s.path().empty() && !s.save(&err)) eng::warning(err);
    AdManager::Instance()->OpenAd("exit_game");
    IsQuit(true);
    Show<ExitPanel>();
}

}  // namespace KFTOOL
