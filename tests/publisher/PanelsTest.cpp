// The toolkit's panels from the real "UIManager" template: the back key, the exit
// panel's buttons, the settings panel per channel and its sound switch.
#include "PublisherTestUtil.h"
#include "core/GameComponents.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "publisher/tool/ExitPanel.h"
#include "publisher/tool/KfTool.h"
#include "publisher/tool/SettingPanel.h"
#include "publisher/tool/ToolSprites.h"
#include "publisher/tool/UIManager.h"

using KFTOOL::UIManager;

namespace {
// Makes the component types known by its constructor. The fixture holds one as a member, so this
// is done before a test loads the template that names them.
struct Registered {
    Registered() { registerGameComponents(); }
};
}  // namespace

// Drives the panels as a player would: start() brings up the manager, escape() and press() act on
// it, and the tests read the effect from host calls, the clock, the log and each panel's alpha.
class PanelsTest : public pt::PublisherTest {
    Registered registered_;

protected:
    // The world is given the address of this object, so a test can seed a value before start() and
    // read back what the panels store.
    eng::StoredSettings settings;

    PanelsTest() {
        w.setSettings(&settings);
        // Defaults for most tests. A test that needs another channel or exit dialog changes the
        // answer before start(), because the panels are set up then.
        host->answers["getChannel"] = std::string("desktop");
        host->answers["isSupportExit"] = false;
    }
    /// The template cloned the way the start-up behaviour does, then its first frames.
    UIManager* start() {
        // The template has to be loaded first, since StartKfTool clones it.
        eng::loadTemplateFiles(w, {std::string(FW_ASSET_DIR) + "/templates/UIManager.json"});
        KFTOOL::KfTool::StartKfTool();
        step();
        step();
        return UIManager::Inst();
    }
    // Press and release each get a frame of their own, so a second escape() counts as a new press
    // and not as a key held down.
    void escape() {
        w.input().beginFrame();
        w.input().key("Escape", true);
        w.step(1.0 / 60);
        w.input().beginFrame();
        w.input().key("Escape", false);
        w.step(1.0 / 60);
    }
    // Paths start below the UIManager object, so start() must have run. A wrong path fails the
    // test and returns null.
    eng::SceneObject* find(const std::string& path) {
        eng::Transform* t = w.find("UIManager")->transform().find(path);
        eng::SceneObject* o = t ? &t->object() : nullptr;
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Presses the button component directly, with no pointer position involved. On a bad path the
    // assertion leaves this helper, not the test that called it.
    void press(const std::string& path) {
        eng::SceneObject* o = find(path);
        ASSERT_NE(o, nullptr);
        o->getComponent<eng::Button>()->press();
    }
    float alpha(const std::string& panel) { return find(panel)->getComponent<eng::CanvasGroup>()->alpha; }
};

TEST_F(PanelsTest, ManagerRegistersBothPanelsAndOpensTheBanner) {
    eng::LogCapture log;
    UIManager* m = start();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->object().keepAcrossLoads);
    EXPECT_TRUE(log.contains("添加:ExitPanel (KFTOOL.ExitPanel)"));
    EXPECT_TRUE(log.contains("添加:SettingPanel (KFTOOL.SettingPanel)"));
    EXPECT_EQ(m->DicUIPanel.size(), 2u);
    EXPECT_EQ(host->count("openAd"), 1);
    // The banner is the first call the host sees at all.
    EXPECT_EQ(host->calls[0].arg(0), "banner");
    KFTOOL::KfTool::StartKfTool();  // a second start-up makes no second manager
    EXPECT_EQ(w.findObjectsOfType<UIManager>().size(), 1u);
}

TEST_F(PanelsTest, EscapeOpensTheExitPanelOnceUntilContinue) {
    UIManager* m = start();
    // Drops the start-up calls, the banner among them, so the counts and indexes below begin with
    // the key press.
    host->calls.clear();
    escape();
    EXPECT_TRUE(m->IsQuit());
    // The panel stops game time, yet the next escape and the buttons have to work while the scale
    // is 0.
    EXPECT_EQ(w.clock().timeScale, 0);
    EXPECT_EQ(alpha("ExitPanel"), 1);
    EXPECT_EQ(host->count("openAd"), 1);
    // Index 1, because one other host call comes before the ad.
    EXPECT_EQ(host->calls[1].arg(0), "exit_game");
    EXPECT_EQ(host->count("openYsAd"), 1);  // "load_msg" beside the panel

    // Started after the panel was shown, so a "Show:ExitPanel" in this log could come only from
    // the second press.
    eng::LogCapture log;
    escape();
    EXPECT_EQ(host->count("openAd"), 1);
    EXPECT_FALSE(log.contains("Show:ExitPanel"));

    press("ExitPanel/Frame/ButContinue");
    EXPECT_TRUE(log.contains("继续游戏"));
    EXPECT_FALSE(m->IsQuit());
    EXPECT_EQ(w.clock().timeScale, 1);
    EXPECT_EQ(alpha("ExitPanel"), 0);
    EXPECT_EQ(host->count("closeAd"), 1);

    // Continue cleared the quit state, so the key opens the panel again and asks for a second ad.
    escape();
    EXPECT_EQ(host->count("openAd"), 2);
    press("ExitPanel/Frame/ButClose");
    EXPECT_TRUE(log.contains("关闭退出界面"));
    EXPECT_FALSE(m->IsQuit());
    press("ExitPanel/Frame/ButExit");  // hidden: its buttons take nothing
    EXPECT_EQ(host->count("applicationExit"), 0);
    escape();
    press("ExitPanel/Frame/ButExit");
    EXPECT_TRUE(log.contains("退出游戏"));
    EXPECT_EQ(host->count("applicationExit"), 1);
}

TEST_F(PanelsTest, AChannelWithItsOwnExitDialogGetsItOnEveryEscape) {
    // With this answer the key goes straight to the channel's dialog. No quit state is set, so
    // each of the two presses gets through.
    host->answers["isSupportExit"] = true;
    UIManager* m = start();
    escape();
    escape();
    EXPECT_EQ(host->count("openExitGame"), 2);
    EXPECT_FALSE(m->IsQuit());
    EXPECT_EQ(alpha("ExitPanel"), 0);
    EXPECT_EQ(w.clock().timeScale, 1);
}

TEST_F(PanelsTest, SettingsPanelLinesFollowTheChannel) {
    struct Case {
        const char* channel;
        bool moreGames, contact;
    };
    for (const Case& c : {Case{"oppo", true, false}, Case{"vivo", false, true}, Case{"huawei", false, false}}) {
        SCOPED_TRACE(c.channel);
        pt::Reset again;
        // The lines are chosen when the panel starts, so each channel needs a new world and a new
        // clone of the template.
        eng::World fresh;
        // The settings object moves from the fixture's world to this one.
        w.setSettings(nullptr);
        fresh.setSettings(&settings);
        host->answers["getChannel"] = std::string(c.channel);
        // The bridge reads its activity from this static field, so it is set again after the reset
        // and before StartKfTool.
        Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity", host);
        eng::loadTemplateFiles(fresh, {std::string(FW_ASSET_DIR) + "/templates/UIManager.json"});
        KFTOOL::KfTool::StartKfTool();
        for (int i = 0; i < 2; ++i) {
            fresh.input().beginFrame();
            fresh.step(1.0 / 60);
        }
        // Looks in the fresh world; the find() helper searches the fixture's own world.
        eng::Transform& root = fresh.find("UIManager")->transform();
        EXPECT_EQ(root.find("SettingPanel/Frame/List/GengDuoJingCai")->object().activeSelf(), c.moreGames);
        EXPECT_EQ(root.find("SettingPanel/Frame/List/Email")->object().activeSelf(), c.contact);
        if (c.moreGames) {
            host->calls.clear();
            UIManager::Inst()->Show<KFTOOL::SettingPanel>();
            root.find("SettingPanel/Frame/List/GengDuoJingCai")->object().getComponent<eng::Button>()->press();
            EXPECT_EQ(host->count("openMoreGame"), 1);
        }
        // The fresh world ends with this pass, so the singletons made for it are dropped first.
        Kf::Extend::resetAllSingletons();
    }
}

TEST_F(PanelsTest, SoundSwitchStoresTheChoiceAndPausesAudio) {
    UIManager* m = start();
    m->Show<KFTOOL::SettingPanel>();
    EXPECT_EQ(w.clock().timeScale, 0);
    auto* icon = find("SettingPanel/Frame/List/ButAudio/Icon")->getComponent<eng::Image>();
    EXPECT_EQ(icon->sprite, KFTOOL::kAudioOnSprite);
    press("SettingPanel/Frame/List/ButAudio");
    // The stored value is 1 for sound off and 0 for sound on. The default of -1 shows that
    // something was really written.
    EXPECT_EQ(settings.getInt("WORKAUDIO", -1), 1);
    EXPECT_TRUE(w.audio().paused());
    EXPECT_EQ(icon->sprite, KFTOOL::kAudioOffSprite);
    press("SettingPanel/Frame/List/ButAudio");
    EXPECT_EQ(settings.getInt("WORKAUDIO", -1), 0);
    EXPECT_FALSE(w.audio().paused());
    EXPECT_EQ(icon->sprite, KFTOOL::kAudioOnSprite);

    eng::LogCapture log;
    press("SettingPanel/Frame/List/ButAgreement");
    press("SettingPanel/Frame/List/ButPrivacy");
    EXPECT_TRUE(log.contains("用户"));
    EXPECT_TRUE(log.contains("隐私"));
    EXPECT_EQ(host->count("openUserAgreementByWeb"), 1);
    EXPECT_EQ(host->count("openPrivacyPolicy"), 1);
    press("SettingPanel/Frame/ButClose");
    // Closing the panel lets game time run again; opening it had set the scale to 0.
    EXPECT_EQ(w.clock().timeScale, 1);
    EXPECT_EQ(alpha("SettingPanel"), 0);
}

TEST_F(PanelsTest, StoredSoundOffIsAppliedWhenThePanelStarts) {
    // Stored before start(), so the panel has to apply it while starting, without being shown or
    // pressed.
    settings.setInt("WORKAUDIO", 1);
    start();
    EXPECT_TRUE(w.audio().paused());
    EXPECT_EQ(find("SettingPanel/Frame/List/ButAudio/Icon")->getComponent<eng::Image>()->sprite,
              KFTOOL::kAudioOffSprite);
}

TEST_F(PanelsTest, HidingAPanelNeverShownHidesItAndAnUnregisteredTypeDoesNothing) {
    UIManager* m = start();
    auto* g = find("ExitPanel")->getComponent<eng::CanvasGroup>();
    // Puts the panel in a half-visible state that neither Show nor Hide leaves, so the changes
    // below can come only from Hide.
    g->alpha = 0.5f;
    g->blocksRaycasts = true;
    m->Hide<KFTOOL::ExitPanel>();
    EXPECT_EQ(g->alpha, 0);
    EXPECT_FALSE(g->blocksRaycasts);
    w.clock().timeScale = 0.5f;
    // UIManager is not among the registered panels. A real Show would set the scale to 0, so the
    // unchanged 0.5 proves that nothing happened.
    m->Show<UIManager>();
    EXPECT_EQ(w.clock().timeScale, 0.5f);
}
