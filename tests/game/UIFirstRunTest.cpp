// The first run through the real screens: the menu with the finger and the dimming
// around entry 1; a tap elsewhere does nothing; a tap on entry 1 places its firework,
// opens the game panel and the guidance, and stores "WORKALPHA"; back keeps the
// firework; the next start with the same settings shows no guide.
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "core/MainController.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "publisher/sdk/Extend/SingletonSupport.h"
#include "ui/GuideManager.h"
#include "ui/UIController.h"

namespace {

void tapAt(eng::World& w, eng::Vec2 p) {
    gt::frame(w, gt::kFrame, [&](eng::InputState& in) {
        in.setMousePosition(p);
        in.mouseButton(0, true);
    });
    gt::frame(w, gt::kFrame, [](eng::InputState& in) { in.mouseButton(0, false); });
    gt::frame(w);
}

TEST(FirstRun, TheGuideLeadsToEntryOneOnceOnly) {
    gt::Registered reg;
    eng::StoredSettings settings;
    for (int run = 0; run < 2; ++run) {
        Kf::Extend::resetAllSingletons();
        eng::World w;
        w.setSettings(&settings);
        w.input().setScreenSize(640, 1136);
        eng::loadSceneFile(w, gt::kAssets + "/scene.json");
        gt::frame(w);
        gt::frame(w);
        if (run == 1) {
            EXPECT_FALSE(GuideManager::inst().isShowing()) << "no guide once WORKALPHA is 1";
            break;
        }
        ASSERT_TRUE(GuideManager::inst().isShowing());
        EXPECT_NE(w.find("GuideMask"), nullptr);
        eng::SceneObject* entry = w.find("UI/PanelMenu/Catalogue/Viewport/List/Entry");
        ASSERT_NE(entry, nullptr);
        tapAt(w, entry->getComponent<eng::RectTransform>()->screenRect().center() + eng::Vec2{260, -230});
        EXPECT_EQ(MainController::state, GameState::InMenu) << "a tap off entry 1 changes nothing";
        EXPECT_TRUE(w.findObjectsOfType<Pyrotechnics>().empty());
        tapAt(w, entry->getComponent<eng::RectTransform>()->screenRect().center());
        EXPECT_EQ(MainController::state, GameState::InGame);
        ASSERT_EQ(w.findObjectsOfType<Pyrotechnics>().size(), 1u);
        EXPECT_EQ(settings.getInt("WORKALPHA"), 1);
        EXPECT_FALSE(GuideManager::inst().isShowing());
        EXPECT_EQ(w.find("UI/Guidance")->getComponent<eng::CanvasGroup>()->alpha, 1) << "the guidance shows";
        UIController::Instance()->ToMenu();
        gt::frame(w);
        EXPECT_EQ(w.findObjectsOfType<Pyrotechnics>().size(), 1u) << "back keeps the firework standing";
        MainController::state = GameState::InMenu;
    }
    Kf::Extend::resetAllSingletons();
}

}  // namespace
