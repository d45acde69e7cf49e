// The publisher toolkit's panel manager, on the "UIManager" template that the
// start-up behaviour clones once. At creation it registers the system panels found
// among its children, before its first frame it opens the "banner" ad, and it
// answers the back key (Escape): a channel with its own exit dialog gets that;
// otherwise the settings are saved, the "exit_game" ad opens and the exit panel
// shows, once, until its continue or close button.
#pragma once
#include <map>
#include <typeindex>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "publisher/tool/UIBase.h"

namespace KFTOOL {

class UIManager : public eng::Behaviour {
    ENG_COMPONENT(UIManager, "KFTOOL.UIManager")
public:
    template <class V>
    void fields(V&) {}

    /// The manager made last; kept until it is gone.
    static UIManager* Inst() { return inst_.get(); }
    /// The SDK's debug flag ("ISDEBUG"), asked anew on every read; false in the
    /// development editor on Windows.
    static bool IsDebug();

    bool IsQuit() const { return _isQuit; }
    void IsQuit(bool q) { _isQuit = q; }

    /// Shows or hides the registered panel of exactly type T; nothing without one.
    template <class T>
    void Show() {
        if (UIBase* p = panel(typeid(T))) p->Show();
    }
    template <class T>
    void Hide() {
        if (UIBase* p = panel(typeid(T))) p->Hide();
    }
    /// The registered panel of that type, or nullptr.
    UIBase* panel(const std::type_index& type) const;

    void awake() override;
    void start() override;
    void update() override;

    std::map<std::type_index, eng::Ref<UIBase>> DicUIPanel;

private:
    void registerPanels(eng::SceneObject& o);
    void backKey();
    static inline eng::Ref<UIManager> inst_;
    bool _isQuit = false;
};

}  // namespace KFTOOL
