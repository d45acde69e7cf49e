// The game screen controller: the menu with the catalogue of fireworks and the game
// panel shown while the player is in the firework scene. It builds the catalogue
// from the pyrotechnics controller's templates (one entry per template, laid out in
// pages of rows_pyroList x columns_pyroList), switches panels together with the game
// state, asks for the "level_fail" interstitial on the way back to the menu, and
// carries the handlers of the sky, camera-mode, layout and debug controls.
//
// The layout button (a pointer relay with object number 1) raises a ghost copy of the
// selected firework. While a copy is active the game panel offers Install and Cancel
// (layoutBar), so the camera, which ignores gestures while a copy is up, comes back.
//
// The buttons are bound to their handlers here, when the controller starts. Every
// panel, button and image is an optional reference: an unset one is skipped.
#pragma once
#include <vector>

#include "core/Pyrotechnics.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIelement_pyrotechnics.h"

class PointerHandler;

class UIController : public eng::Behaviour {
    ENG_COMPONENT(UIController, "UIController")
public:
    eng::Ref<UIelement_pyrotechnics> ui_pyroPref;
    eng::Ref<eng::RectTransform> pyroListParent;
    std::vector<eng::Ref<UIelement_pyrotechnics>> ui_pyroList;
    eng::Ref<eng::SceneObject> panel_game;
    eng::Ref<eng::SceneObject> panel_menu;
    int rows_pyroList = 3;
    int columns_pyroList = 2;
    eng::Ref<eng::Button> btn_camModeView;
    eng::Ref<eng::Button> btn_camModeObj;
    eng::Ref<eng::Button> btn_skyboxToNight;
    eng::Ref<eng::Button> btn_skyboxToDay;
    eng::Ref<eng::Image> img_selectedPyro;
    static constexpr int _layoutButtonId = 1;
    float time = 0;
    std::vector<int> level;
    /// Shown instead of the layout button while a layout copy is active: Install, Cancel.
    eng::Ref<eng::SceneObject> layoutBar;
    /// The layout button itself, hidden while layoutBar shows.
    eng::Ref<eng::SceneObject> btn_layout;
    /// Greyed out while the active copy overlaps another firework (red).
    eng::Ref<eng::Button> btn_install;
    eng::Ref<eng::Button> btn_cancel;
    /// Back to the menu.
    eng::Ref<eng::Button> btn_toMenu;
    /// Opens the publisher's settings panel (onOpenSettings).
    eng::Ref<eng::Button> btn_settings;
    /// The pointer relay number of the debug control (long press).
    static constexpr int _debugControlId = 2;

    /// Opens the settings panel; set by the publisher layer once it has one.
    static inline std::function<void()> onOpenSettings;

    template <class V>
    void fields(V& v) {
        v("ui_pyroPref", ui_pyroPref);
        v("pyroListParent", pyroListParent);
        v.state("ui_pyroList", ui_pyroList);
        v("panel_game", panel_game);
        v("panel_menu", panel_menu);
        v("rows_pyroList", rows_pyroList);
        v("columns_pyroList", columns_pyroList);
        v("btn_camModeView", btn_camModeView);
        v("btn_camModeObj", btn_camModeObj);
        v("btn_skyboxToNight", btn_skyboxToNight);
        v("btn_skyboxToDay", btn_skyboxToDay);
        v("img_selectedPyro", img_selectedPyro);
        v.state("time", time);
        v("level", level);
        v("layoutBar", layoutBar);
        v("btn_layout", btn_layout);
        v("btn_install", btn_install);
        v("btn_cancel", btn_cancel);
        v("btn_toMenu", btn_toMenu);
        v("btn_settings", btn_settings);
    }

    /// The single controller, or nullptr before creation and after destruction.
    static UIController* Instance() { return instance_; }

    /// Rebuilds the catalogue: one entry per template, in page order.
    void UpdatePyroList();
    /// Marks the entry of the selected template (which picks it again) and shows its icon.
    void UpdatePyroSelection();
    /// To the game screen: game panel on, menu panel off, state InGame.
    void ToGame();
    /// To the menu: menu panel on, game panel off, state InMenu, then the "level_fail" ad.
    void ToMenu();
    /// Day: main light on; offers the night button.
    void ChangleSkyboxToDay();
    /// Night: main light off; offers the day button.
    void ChangleSkyboxToNight();
    /// Camera to the spectator's view; offers the object-mode button instead.
    void SetCamViewMode();
    /// Camera back to orbiting the firework; offers the view-mode button instead.
    void SetCamObjectMode();
    /// Pointer down on the debug control: remembers the real time.
    void Down();
    /// Pointer up on the debug control: held over 4 s opens the screen debug dialog.
    void Up();
    /// Installs the active layout copy where it stands (a red copy stays a copy).
    void InstallLayout();
    /// Destroys the active layout copy.
    void CancelLayout();
    /// The settings button: the publisher's settings panel.
    void OpenSettings();

    /// Catalogue number shown at 1-based list position `pos` (pages of R x C, column by column).
    int GetPyroIdByPosInList(int pos) const;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void CheckPointerDown(PointerHandler* pointer);
    UIelement_pyrotechnics* CreateUIElement_pyro(int id, const std::string& sprite, bool state);
    void EnablePanel_Game(bool enable);
    void EnablePanel_Menu(bool enable);
    void showLayoutControls(bool layoutActive);

    static inline UIController* instance_ = nullptr;
    int spawnToken_ = 0;
    int pointerToken_ = 0;
    int upToken_ = 0;
    int layoutShown_ = -1;  // what showLayoutControls last showed: -1 nothing yet
};
