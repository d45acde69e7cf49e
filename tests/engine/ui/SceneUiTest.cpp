// A screen built from scene JSON, as the game builds its menus: every UI component
// loads by its field list, lays out in the frame, answers a tap, and shows in the
// UI snapshot with its rectangle, alpha, text and sprite.
#include <gtest/gtest.h>

#include "engine/assets/SceneLoader.h"
#include "engine/runtime/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSnapshot.h"

namespace {

using namespace eng;

// Builds a menu from JSON in one world, then checks its rectangles after one step, a tap on its
// button, and the UI snapshot. The sizes, padding and spacing in kScreen come back as plain
// numbers in the test's expectations, so the two have to change together. Play's rectangle from
// the first step later serves as the place to press and as the value the snapshot must match, so
// nothing in between may move the layout.
const char* kScreen = R"({"objects": [
  {"name": "Menu", "components": {
     "RectTransform": {},
     "Canvas": {"sortingOrder": 2},
     "CanvasScaler": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [640, 1136], "matchWidthOrHeight": 1},
     "GraphicRaycaster": {},
     "CanvasGroup": {"alpha": 0.5}},
   "children": [
     {"name": "List", "components": {
        "RectTransform": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -100], "sizeDelta": [300, 10]},
        "VerticalLayoutGroup": {"paddingTop": 10, "spacing": 20, "childControlHeight": false, "childForceExpandHeight": false},
        "ContentSizeFitter": {"verticalFit": "PreferredSize"}},
      "children": [
        {"name": "Play", "components": {
           "RectTransform": {"sizeDelta": [300, 80]},
           "Image": {"sprite": "scene_ui_button", "type": "Sliced", "color": [1, 0.8, 0.2, 1]},
           "Button": {"pressedColor": [0.5, 0.5, 0.5, 1]}},
         "children": [
           {"name": "Label", "components": {
              "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              "Text": {"text": "开始", "fontSize": 40, "alignment": "MiddleCenter", "raycastTarget": false}}}]},
        {"name": "Sound", "components": {
           "RectTransform": {"sizeDelta": [300, 80]},
           "Image": {},
           "Toggle": {"isOn": false}}}]}]}]})";

TEST(SceneUi, AScreenFromJsonLaysOutTapsAndSnapshots) {
    registerEngineComponents();
    // This comes before the load because the loader refuses a sprite name it cannot find. Borders
    // of 3 on 8 pixels leave a 2-pixel middle for the sliced image.
    Resources::registerSprite("scene_ui_button", 8, 8, std::vector<uint8_t>(8 * 8 * 4, 255), {3, 3, 3, 3});
    World w;
    w.input().setScreenSize(1280, 720);  // by height: 720 / 1136 pixels per unit
    loadSceneText(w, kScreen, "menu.json");
    w.step(1.0 / 60);
    // With a match of 1 the width ratio, 1280 / 640 = 2, plays no part: 720 / 1136 is about 0.634,
    // so 300 units span about 190 pixels.
    const float k = 720.0f / 1136;
    SceneObject* play = w.find("Menu/List/Play");
    ASSERT_NE(play, nullptr);
    ScreenRect r = play->getComponent<RectTransform>()->screenRect();
    // Screen y grows upwards, so offsets from the top are subtracted: 110 units are about 69.7
    // pixels, which puts Play's top edge near 650.3.
    EXPECT_NEAR(r.max.y, 720 - (100 + 10) * k, 1e-2) << "under the list's top padding";
    EXPECT_NEAR(r.size().x, 300 * k, 1e-2);
    ScreenRect s = w.find("Menu/List/Sound")->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.min.y - s.max.y, 20 * k, 1e-2) << "spacing";
    ScreenRect list = w.find("Menu/List")->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(list.size().y, (10 + 80 + 20 + 80) * k, 1e-2) << "the fitter sizes the list to its children";

    int taps = 0;
    play->getComponent<Button>()->onClick.subscribe([&] { ++taps; });
    Vec2 c = r.center();  // on the label, which lets the ray through to the button
    // The first pass presses and the second releases, each in its own frame.
    for (int f = 0; f < 2; ++f) {
        w.input().beginFrame();
        w.input().setMousePosition(c);
        w.input().mouseButton(0, f == 0);
        w.step(1.0 / 60);
    }
    EXPECT_EQ(taps, 1);

    SnapshotJson ui = snapshotUi(w);
    bool sawLabel = false, sawPlay = false;
    for (const SnapshotJson& e : ui) {
        if (e["path"] == "Menu/List/Play/Label") {
            sawLabel = true;
            EXPECT_EQ(e["text"], "开始");
            // The label sets no alpha itself; the 0.5 comes down from the CanvasGroup on Menu.
            EXPECT_EQ(e["alpha"], 0.5);
            EXPECT_EQ(e["activeInHierarchy"], true);
        }
        if (e["path"] == "Menu/List/Play") {
            sawPlay = true;
            EXPECT_EQ(e["sprite"], "scene_ui_button");
            EXPECT_NEAR(float(e["rect"][0]), r.min.x, 1e-2);
        }
    }
    // Without these flags, an element left out of the snapshot would skip its checks and the test
    // would still pass.
    EXPECT_TRUE(sawLabel && sawPlay) << ui.dump();
}

}  // namespace
