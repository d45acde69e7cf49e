// The rocket scene from the game's assets, played from the tap to the burst: the fuse
// passes its states in order, the rocket climbs and bursts, and a seed gives the same
// show every time.
#include <nlohmann/json.hpp>

#include "GameTestUtil.h"
#include "camera/CamController.h"
#include "core/Pyrotechnics.h"
#include "effects/fitil.h"
#include "effects/rocket.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Snapshot.h"

namespace {

enum Phase { Burning = 1, AtDepth, Smouldering, BurntOut };

Phase phaseOf(const fitil& f) {
    if (f.fit_stop) return BurntOut;
    if (f.zal) return Smouldering;
    if (f.Wait < 3) return AtDepth;
    return Burning;
}

struct Show {
    eng::SnapshotJson snapshot;
    std::vector<std::string> logs;
};

/// The first object whose snapshot differs, for a readable failure.
std::string firstDifference(const eng::SnapshotJson& a, const eng::SnapshotJson& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i].dump() + "\n  vs\n" + b[i].dump();
    return a.size() == b.size() ? "none" : "object counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

Show playRocketScene(uint64_t seed) {
    Show show;
    eng::World w;
    w.input().setScreenSize(1280, 720);
    eng::random().reseed(seed);
    eng::loadSceneFile(w, gt::kAssets + "/rocket_scene.json");
    for (int i = 0; i < 10; ++i) gt::frame(w);

    eng::SceneObject* ro = w.find("Rocket");
    if (!ro) {
        ADD_FAILURE() << "no rocket in the scene";
        return show;
    }
    auto* item = ro->getComponent<Pyrotechnics>();
    auto* r = ro->getComponent<rocket>();
    auto* fuse = ro->transform().find("FIT")->object().getComponent<fitil>();
    EXPECT_FALSE(fuse->fit) << "cold until tapped";
    eng::Vec3 ground = ro->transform().position();

    eng::LogCapture logs;
    gt::tap(w, *ro);
    EXPECT_TRUE(item->activ);
    EXPECT_TRUE(fuse->fit);
    EXPECT_EQ(fuse->transform().childCount(), 2) << "flame and smoke";
    EXPECT_TRUE(fuse->audio->isPlaying());

    const double dt = gt::kFrame;
    double t = 0;  // since the release, which lit it
    double at[BurntOut + 1] = {};
    double launchAt = -1, burstAt = -1, viewAt = -1;
    CamController* rig = CamController::Instance();
    EXPECT_NE(rig, nullptr);
    Phase last = Burning;
    float lastY = ground.y, peak = ground.y;
    for (int i = 0; i < 15 * 60; ++i) {
        gt::frame(w, dt);
        t += dt;
        Phase p = phaseOf(*fuse);
        EXPECT_GE(p, last) << "at " << t << " s";
        if (p != last) at[p] = t;
        last = p;
        if (p < BurntOut) {
            EXPECT_FALSE(r->start_);
            EXPECT_EQ(ro->transform().position(), ground);
        }
        if (r->start_ && launchAt < 0) launchAt = t;
        if (rig && rig->Mode() == CameraMode::View && viewAt < 0) viewAt = t;
        if (r->stop) {
            if (burstAt < 0) burstAt = t;
            continue;
        }
        if (r->start_) {
            float y = ro->transform().position().y;
            EXPECT_GT(y, lastY) << "climbing, at " << t << " s";
            lastY = y;
            peak = std::max(peak, y);
        }
    }
    EXPECT_EQ(last, BurntOut);
    EXPECT_NEAR(viewAt, 0.5, 1e-6) << "the camera takes the distant view half a second after the tap";
    EXPECT_GT(at[AtDepth], 1.9);  // 0.18 units at 0.09 per second, a little tilted
    EXPECT_LT(at[AtDepth], 2.2);
    EXPECT_NEAR(at[Smouldering] - at[AtDepth], 1.0, 2 * dt);
    EXPECT_NEAR(at[BurntOut] - at[AtDepth], 3.0, 2 * dt);
    EXPECT_GE(launchAt - at[BurntOut], 0);
    EXPECT_LE(launchAt - at[BurntOut], dt + 1e-9);
    EXPECT_GE(burstAt - launchAt, 1.9 - dt);
    EXPECT_LE(burstAt - launchAt, 2.3 + dt);
    EXPECT_GT(peak, 10) << "a real climb";

    EXPECT_TRUE(r->stop);
    EXPECT_EQ(ro->transform().position(), (eng::Vec3{0, -2, 0}));
    EXPECT_FALSE(r->fire2->isPlaying());
    std::vector<eng::SceneObject*> exp = w.findAllWithTag("Exp");
    EXPECT_GE(exp.size(), 2u) << "burst and smoke";
    for (eng::SceneObject* o : exp) {
        EXPECT_EQ(o->transform().parent(), nullptr);
        EXPECT_GT(o->transform().position().y, 10) << o->path() << " stays where the rocket burst";
    }
    for (auto& e : logs.entries()) show.logs.push_back(e.text);
    EXPECT_EQ(logs.count("点火"), 1);
    show.snapshot = eng::snapshotWorld(w);

    // Taking the spent rocket away sweeps its burst with it.
    w.destroy(ro);
    gt::frame(w);
    EXPECT_TRUE(w.findAllWithTag("Exp").empty());
    return show;
}

TEST(RocketScene, TapToBurstThroughTheRealAssetsAndTheSameSeedGivesTheSameShow) {
    gt::Registered registered;
    Show a = playRocketScene(7);
    Show b = playRocketScene(7);
    EXPECT_TRUE(a.snapshot == b.snapshot) << firstDifference(a.snapshot, b.snapshot);
    EXPECT_EQ(a.logs, b.logs);
    Show c = playRocketScene(8);
    EXPECT_FALSE(a.snapshot == c.snapshot) << "the seed feeds the show";
}

}  // namespace
