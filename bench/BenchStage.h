// The bundled stage for benchmarks: the scene loaded and, on demand, every catalogue
// firework plus four more finale cakes placed in a grid and lit at once.
#pragma once
#include <functional>
#include <string>

#include "core/GameComponents.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"

namespace bench {

inline constexpr double kFrame = 1.0 / 60;
inline constexpr int kFinaleCake = 7;  // catalogue number of the finale battery

struct Stage {
    eng::World world;
    eng::StoredSettings settings;
    Stage() {
        eng::resetLogSinks(false);
        registerGameComponents();
        eng::random().reseed(7);
        world.audio().reseed(7);
        world.setSettings(&settings);
        world.input().setScreenSize(1280, 720);
        eng::loadSceneFile(world, std::string(FW_ASSET_DIR) + "/scene.json");
        world.step(kFrame);
    }
    /// Places every catalogue firework and four more finale cakes 4 m apart, and lights them.
    int lightTheFinale() {
        PyrotechnicsController* pc = PyrotechnicsController::Instance();
        if (!pc) return 0;
        std::vector<int> ids;
        for (int id = 1; id <= 64; ++id)
            if (pc->GetPyroPrefById(id)) ids.push_back(id);
        for (int i = 0; i < 4; ++i) ids.push_back(kFinaleCake);
        int placed = 0;
        for (int id : ids) {
            pc->SelectAndSpawnPref(id);
            Pyrotechnics* p = pc->SpawnedPyro();
            if (!p) continue;
            eng::Transform& t = p->transform();
            t.setPosition(t.position() + eng::Vec3{float(placed % 5) * 4 - 8, 0, float(placed / 5) * 4 - 8});
            p->activ = true;
            ++placed;
        }
        return placed;
    }
    /// Live particles of every emitter, sub-emitters included.
    size_t particles() const {
        size_t n = 0;
        for (eng::ParticleSystem* ps : world.findObjectsOfType<eng::ParticleSystem>()) {
            n += ps->sim().count();
            ps->forEachSub([&](const eng::ParticleParams&, const eng::ParticleSim& s) { n += s.count(); });
        }
        return n;
    }
    size_t objects() const {
        size_t n = 0;
        std::function<void(eng::SceneObject&)> walk = [&](eng::SceneObject& o) {
            ++n;
            for (int i = 0; i < o.transform().childCount(); ++i) walk(o.transform().getChild(i)->object());
        };
        for (eng::SceneObject* r : world.roots()) walk(*r);
        return n;
    }
};

}  // namespace bench
