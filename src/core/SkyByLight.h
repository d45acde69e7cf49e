// The sky follows the main light: put it on the light's object (MainController's
// spotLight). While that object is active the world shows the day sky with the day
// ambient light; while it is inactive, the night sky with its stars. The day/night
// buttons only switch the light (MainController::EnableLight); this is the scene
// set-up's half of the change, so a light switched any other way moves the sky too.
#pragma once
#include "engine/math/Color.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class SkyByLight : public eng::Behaviour {
    ENG_COMPONENT(SkyByLight, "SkyByLight")
public:
    eng::Color dayAmbient{0.46f, 0.48f, 0.52f, 1};
    eng::Color dayClearColor{0.52f, 0.70f, 0.92f, 1};
    eng::Color nightAmbient{0.12f, 0.13f, 0.18f, 1};
    eng::Color nightClearColor{0.01f, 0.01f, 0.04f, 1};
    // Day air is hazier: far scenery pales into the sky; night air keeps it a silhouette.
    float dayFogDensity = 0.006f;
    float nightFogDensity = 0.006f;
    // Lit by night only: the sky's faint light on the camera's side, so what stands on
    // the stage is seen before it burns (the moon lights it from behind). Keep it
    // dimmer than the moon: the sky draws its disc where the strongest light comes from.
    eng::Ref<eng::Light> nightLight;

    template <class V>
    void fields(V& v) {
        v("dayAmbient", dayAmbient);
        v("dayClearColor", dayClearColor);
        v("nightAmbient", nightAmbient);
        v("nightClearColor", nightClearColor);
        v("dayFogDensity", dayFogDensity);
        v("nightFogDensity", nightFogDensity);
        v("nightLight", nightLight);
    }

    void onEnable() override { apply(true); }
    void onDisable() override { apply(false); }

private:
    void apply(bool day);
};
