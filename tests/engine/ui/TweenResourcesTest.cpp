// Tweens in the frame and resources by name: easing, callbacks, time scale, kill;
// sprites, templates and the loader's checks of the names scene files use.
#include <gtest/gtest.h>

#include <string>

#include "UiTestUtil.h"
#include "engine/assets/SceneLoader.h"
#include "engine/runtime/Resources.h"
#include "engine/runtime/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Text.h"

namespace {

using namespace eng;

// Steps a world by fixed times and compares scales and callback records to check tweens, then
// checks which names resources accept. The easing test runs with the clock's time scale at 0, once
// in unscaled and once in scaled time, and starts its second tween from the first one's completion
// callback. The resource tests call Resources directly first, then go through the scene loader,
// where a bad name has to surface as a LoadError.
TEST(Tween, EasesScaleAndChainsOnCompletionInScaledOrUnscaledTime) {
    for (bool unscaled : {true, false}) {
        World w;
        w.clock().timeScale = 0;
        SceneObject* o = w.createObject("Box");
        o->transform().setLocalScale({0.5f, 0.5f, 0.5f});
        std::string done;
        // The callbacks hold references to the world, the object, the record and the loop
        // variable, so they may run only within this pass of the loop, where the stepping happens.
        w.tweens().scaleTo(o->transform(), {1, 1, 1}, 1).ease(Ease::OutBack).unscaled(unscaled).onComplete([&] {
            done += "grown;";
            w.tweens().scaleTo(o->transform(), {0.5f, 0.5f, 0.5f}, 0.5f).ease(Ease::InQuad).unscaled(unscaled).onComplete([&] {
                done += "shrunk;";
            });
        });
        float peak = 0;
        for (int i = 0; i < 60; ++i) {
            w.step(1.0 / 60);
            peak = std::max(peak, o->transform().localScale().x);
        }
        if (!unscaled) {
            EXPECT_EQ(o->transform().localScale().x, 0.5f) << "time scale 0 stops a scaled tween";
            EXPECT_EQ(done, "");
            continue;
        }
        // The scale travels 0.5, from 0.5 to 1, so a peak above 1.02 means an overshoot of more
        // than 4% of the way.
        EXPECT_GT(peak, 1.02f) << "back-out overshoots";
        EXPECT_EQ(done, "grown;");
        EXPECT_NEAR(o->transform().localScale().x, 1, 1e-6);
        for (int i = 0; i < 15; ++i) w.step(1.0 / 60);
        // 15 frames are 0.25 s, half of the second tween: 0.5 squared is 0.25, so the scale is 1 -
        // 0.125 = 0.875. One frame more or less would miss the tolerance, so the chained tween
        // must not advance in the frame that creates it.
        EXPECT_NEAR(o->transform().localScale().x, 1 - 0.5f * evaluateEase(Ease::InQuad, 0.5f), 1e-3) << "quadratic in";
        for (int i = 0; i < 15; ++i) w.step(1.0 / 60);
        EXPECT_EQ(done, "grown;shrunk;");
        EXPECT_EQ(w.tweens().count(), 0);
    }
}

TEST(Tween, KillStopsWithoutCallbacksAndADestroyedTargetEndsQuietly) {
    World w;
    SceneObject* a = w.createObject("A");
    SceneObject* b = w.createObject("B");
    int calls = 0;
    w.tweens().scaleTo(a->transform(), {2, 2, 2}, 1).onComplete([&] { ++calls; });
    // A second tween on the same target does not replace the first; kill() below has to find and
    // count both.
    w.tweens().scaleTo(a->transform(), {3, 3, 3}, 1).onComplete([&] { ++calls; });
    w.tweens().scaleTo(b->transform(), {2, 2, 2}, 1).onComplete([&] { ++calls; });
    w.step(0.5);
    EXPECT_EQ(w.tweens().kill(a->transform()), 2);
    EXPECT_FALSE(w.tweens().isTweening(a->transform()));
    Vec3 held = a->transform().localScale();
    w.destroyImmediate(b);
    // One more second takes the tweens past their full length, so a killed tween still running, or
    // one still writing to the destroyed B, would show here.
    w.step(1);
    EXPECT_EQ(a->transform().localScale(), held);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(w.tweens().count(), 0);
}

TEST(Resources, SpritesAndTemplatesByPlainNames) {
    std::string err;
    EXPECT_TRUE(Resources::registerSprite("res_test_dot", 2, 2, std::vector<uint8_t>(16, 255), {}, &err)) << err;
    EXPECT_NE(Resources::sprite("res_test_dot"), nullptr);
    EXPECT_FALSE(Resources::registerSprite("a/b", 2, 2, std::vector<uint8_t>(16, 255), {}, &err));
    // A 2 x 2 sprite takes 2 * 2 * 4 = 16 bytes; 15 is one short.
    EXPECT_FALSE(Resources::registerSprite("ok", 2, 2, std::vector<uint8_t>(15, 255), {}, &err)) << "short data";
    // The two borders add up to 3, more than the sprite's 2 pixels.
    EXPECT_FALSE(Resources::registerSprite("ok", 2, 2, std::vector<uint8_t>(16, 255), {2, 0, 1, 0}, &err)) << "borders";
    World w;
    SceneObject* t = w.createTemplateObject("Finger");
    w.registerTemplate("Finger", t);
    SceneObject* c = Resources::instantiate(w, "Finger");
    ASSERT_NE(c, nullptr);
    // The copy is an ordinary object although its source is a template.
    EXPECT_FALSE(c->isTemplate());
    EXPECT_EQ(Resources::instantiate(w, "../Finger"), nullptr);
    EXPECT_EQ(Resources::instantiate(w, "Nope"), nullptr);
}

TEST(Resources, TheLoaderRefusesNamesThatDoNotExistOrAreNotPlain) {
    registerEngineComponents();
    Resources::registerSprite("res_test_frame", 2, 2, std::vector<uint8_t>(16, 255));
    struct Case {
        const char* component;
        const char* field;
        const char* value;
        const char* error;  // "" when it loads
    } cases[] = {
        {"Image", "sprite", "res_test_frame", ""},
        {"Image", "sprite", "", ""},
        {"Image", "sprite", "missing_sprite", "no sprite named \"missing_sprite\""},
        {"Image", "sprite", "../etc/passwd", "must be a plain name"},
        {"Image", "sprite", "a\\\\b", "must be a plain name"},
        {"Text", "font", "Arial.ttf", ""},
        {"Text", "font", "Comic.ttf", "no font named \"Comic.ttf\""},
        {"Text", "font", "/usr/share/fonts/x.ttf", "must be a plain name"},
    };
    for (const Case& c : cases) {
        World w;
        // The value is pasted into the JSON as it stands, so it must already be escaped for JSON.
        // The backslash case is written with four in C++, is two in the JSON and one in the name
        // the loader sees.
        std::string scene = std::string(R"({"objects": [{"name": "Canvas", "components": {"RectTransform": {}, "Canvas": {}},
            "children": [{"name": "Item", "components": {"RectTransform": {}, ")") +
                            c.component + R"(": {")" + c.field + R"(": ")" + c.value + R"("}}}]}]})";
        try {
            loadSceneText(w, scene, "menu.json");
            // Reaching this line means the scene loaded, which is right just for the cases with an
            // empty error.
            EXPECT_STREQ(c.error, "") << c.value << " loaded";
        } catch (const LoadError& e) {
            std::string m = e.what();
            EXPECT_NE(std::string(c.error), "") << m;
            // The message has to lead a scene's author to the spot: file, object path, field and
            // reason are each looked for separately, so their order and the words between them are
            // free.
            EXPECT_NE(m.find("menu.json"), std::string::npos) << m;
            EXPECT_NE(m.find("Canvas/Item"), std::string::npos) << m;
            EXPECT_NE(m.find(std::string("field \"") + c.field + "\""), std::string::npos) << m;
            EXPECT_NE(m.find(c.error), std::string::npos) << m;
        }
    }
}

}  // namespace
