/*
 * Switches sky, ambient light, clear colour and fog together, and keeps `nightLight` on exactly
 * when the day is off.
 */
#include "core/SkyByLight.h"

#include "engine/scene/World.h"

void SkyByLight::apply(bool day) {
    eng::RenderSettings& rs = object().world().renderSettings();
    rs.nightSky = !day;
    rs.ambient = day ? dayAmbient : nightAmbient;
    rs.clearColor = day ? dayClearColor : nightClearColor;
    rs.fogDensity = day ? dayFogDensity : nightFogDensity;
    if (eng::Light* l = nightLight.get()) l->object().setActive(!day);
}
