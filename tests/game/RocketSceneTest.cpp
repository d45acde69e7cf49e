// The rocket scene from the game's assets, played from the tap to the burst: the fuse
// passes its states in order, the rocket climbs and bursts, and a seed gives the same
// show every time.
#include <nlohmann/json.hpp>

#include "GameTestUtil.h"
#include "camera/CamController.h"
#include "core/Pyrotechnics.h"
#include "effects/fitil.h"
#include "effects/rocket.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Snapshot.h"

namespace {

// Two tests play the scene file from a tap on the rocket. The first plays it three times, in a
// fresh world for each run, checks the timing on the way and compares the final snapshots and log
// texts: equal for seed 7 twice, different for seed 8. The second measures the particles and
// lights that the renderer would get near the fuse, the pad and the climbing rocket. Both reseed
// before the scene is loaded, so draws made while loading repeat too. The phase numbers rise in
// the order the fuse passes them, so progress can be checked with a plain comparison.
enum Phase { Burning = 1, AtDepth, Smouldering, BurntOut };

// Tests the latest phase first, so a fuse that bears several marks counts as the furthest along.
// Wait runs down from 3, so a value below 3 means the countdown at depth has begun.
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
    // Objects are compared by index over the shorter length. If 5 objects all match the first 5 of
    // 6, the result is the two counts rather than a pair of objects.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i].dump() + "\n  vs\n" + b[i].dump();
    return a.size() == b.size() ? "none" : "object counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Uses EXPECT and an early return because the ASSERT macros return without a value and would not
// compile here. A scene without a rocket gives a recorded failure and an empty show.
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

    // Capturing starts after loading and the idle frames, so the entries kept are those from the
    // tap onwards.
    eng::LogCapture logs;
    gt::tap(w, *ro);
    EXPECT_TRUE(item->activ);
    EXPECT_TRUE(fuse->fit);
    EXPECT_EQ(fuse->transform().childCount(), 2) << "flame and smoke";
    EXPECT_TRUE(fuse->audio->isPlaying());

    const double dt = gt::kFrame;
    double t = 0;  // since the release, which lit it
    // Indexed by phase, so slot 0 stays unused and Burning keeps 0. A phase that was jumped over
    // also keeps 0, which makes the timing checks after the loop fail.
    double at[BurntOut + 1] = {};
    double launchAt = -1, burstAt = -1, viewAt = -1;
    CamController* rig = CamController::Instance();
    EXPECT_NE(rig, nullptr);
    Phase last = Burning;
    float lastY = ground.y, peak = ground.y;
    // All 900 frames are played even after the burst, so runs are compared after the same number
    // of frames and a late movement would show in the snapshot.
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
        // The spent rocket is put below the ground while start_ may still be set, so the climbing
        // check has to be skipped from here on.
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
    // Times are noted at the end of a frame, so a step may be seen up to a frame late; two frames
    // of slack cover both ends.
    EXPECT_NEAR(at[Smouldering] - at[AtDepth], 1.0, 2 * dt);
    EXPECT_NEAR(at[BurntOut] - at[AtDepth], 3.0, 2 * dt);
    EXPECT_GE(launchAt - at[BurntOut], 0);
    // The launch is seen in the same frame as the burnt-out fuse or in the next one. The tiny
    // extra absorbs rounding in the summed time.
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
        // The burst must hang under no parent, or moving the spent rocket to its resting place
        // would drag it along.
        EXPECT_EQ(o->transform().parent(), nullptr);
        EXPECT_GT(o->transform().position().y, 10) << o->path() << " stays where the rocket burst";
    }
    for (auto& e : logs.entries()) show.logs.push_back(e.text);
    EXPECT_EQ(logs.count("点火"), 1);
    // Taken before the rocket is destroyed, since that also removes the burst and would leave less
    // to compare.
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
    // Comparing inside EXPECT_TRUE keeps a failure down to the first differing object; EXPECT_EQ
    // would print both snapshots whole.
    EXPECT_TRUE(a.snapshot == b.snapshot) << firstDifference(a.snapshot, b.snapshot);
    EXPECT_EQ(a.logs, b.logs);
    Show c = playRocketScene(8);
    EXPECT_FALSE(a.snapshot == c.snapshot) << "the seed feeds the show";
}

// What the frame shows round the fuse, seen as the renderer gets it: sparks spraying
// out and a point light over the ground while the fuse burns, an ember's glow while
// it smoulders, a flash and a puff of smoke at lift-off, and no light left after.
struct Near {
    size_t sparks = 0, puffs = 0;  // puffs: smoke wider than a fuse's
    // The distance of the farthest spark and the strength of the brightest point light; both stay
    // 0 when nothing is found.
    float reach = 0, light = 0;
};
// Additive particles count as sparks whatever their size, while others count as puffs above a size
// of 0.8. Light is the maximum and not the sum: lights of 1 and 3 in range give 3.
Near nearPoint(eng::World& w, const eng::Vec3& p, float radius) {
    Near n;
    eng::RenderFrame f = eng::gatherRenderFrame(w, 1280, 720);
    for (const eng::LightInfo& l : f.lights)
        if (l.type == eng::LightInfo::Type::Point && eng::distance(l.position, p) < radius)
            n.light = std::max(n.light, l.intensity);
    for (const eng::ParticleBatch& b : f.particles)
        for (const eng::PackedParticle& v : b.particles) {
            const float d = eng::distance(v.position(), p);
            if (d > radius) continue;
            if (b.blend == eng::BlendMode::Additive) {
                ++n.sparks;
                n.reach = std::max(n.reach, d);
            } else if (v.sizeValue() > 0.8f) {
                ++n.puffs;
            }
        }
    return n;
}

TEST(RocketScene, TheFuseSparksAndLightsTheGroundAndTheLiftOffFlashes) {
    gt::Registered registered;
    eng::World w;
    w.input().setScreenSize(1280, 720);
    eng::random().reseed(7);
    eng::loadSceneFile(w, gt::kAssets + "/rocket_scene.json");
    for (int i = 0; i < 10; ++i) gt::frame(w);
    eng::SceneObject* ro = w.find("Rocket");
    ASSERT_NE(ro, nullptr);
    auto* r = ro->getComponent<rocket>();
    auto* fuse = ro->transform().find("FIT")->object().getComponent<fitil>();
    EXPECT_EQ(nearPoint(w, fuse->transform().position(), 3).light, 0) << "dark until lit";
    const eng::Vec3 pad = ro->transform().position();
    gt::tap(w, *ro);

    // The minima start far too high so that the first sample replaces them. Without samples they
    // would pass the lower bounds, which is why the counts of burning and smouldering frames are
    // checked as well.
    size_t fewestSparks = SIZE_MAX;
    float dimmest = 1e9f, widest = 0, ember = 1e9f;
    int burning = 0, smouldering = 0;
    for (int i = 0; i < 8 * 60 && !r->start_; ++i) {
        gt::frame(w);
        if (i < 30) continue;  // the spray builds up
        Near n = nearPoint(w, fuse->transform().position(), 4);
        if (!fuse->zal) {
            ++burning;
            fewestSparks = std::min(fewestSparks, n.sparks);
            dimmest = std::min(dimmest, n.light);
            widest = std::max(widest, n.reach);
        } else if (!fuse->fit_stop && fuse->Wait < fuse->iskr_stop - 0.5f) {
            ++smouldering;  // once the last sparks have died
            ember = std::min(ember, n.light);
        }
    }
    ASSERT_TRUE(r->start_) << "lifted off";
    EXPECT_GT(burning, 60 * 2);
    EXPECT_GT(smouldering, 60);
    EXPECT_GE(fewestSparks, 90u) << "a spray of sparks in every frame of the burn";
    EXPECT_GT(widest, 0.8f) << "they spray out";
    EXPECT_GT(dimmest, 1.0f) << "and light what is round them";
    EXPECT_GT(ember, 0.2f) << "the smouldering fuse still glows";
    EXPECT_LT(ember, dimmest) << "less than the burning one";

    // Lift-off: a flash over the pad, then smoke that stays there as the rocket climbs.
    float flash = 0;
    // The light is read before the frame is advanced, so the first sample shows the very frame in
    // which the rocket lifted off.
    for (int i = 0; i < 6; ++i) {
        flash = std::max(flash, nearPoint(w, ro->transform().position(), 3).light);
        gt::frame(w);
    }
    EXPECT_GT(flash, 3 * dimmest) << "the launch outshines the fuse";
    // With the six frames above this makes 60 since lift-off. The rocket is then more than 10
    // units above the pad, so the two search spheres of radius 4 cannot overlap.
    for (int i = 0; i < 54; ++i) gt::frame(w);
    EXPECT_GT(nearPoint(w, pad, 4).puffs, 8u) << "a puff of smoke at the launch";
    EXPECT_GT(ro->transform().position().y, pad.y + 10);
    Near climb = nearPoint(w, ro->transform().position(), 4);
    EXPECT_GT(climb.sparks, 160u) << "a dense climb trail";
    EXPECT_GT(climb.light, 1.0f) << "that lights its way";

    for (int i = 0; i < 4 * 60; ++i) gt::frame(w);
    ASSERT_TRUE(r->stop);
    // The height limit leaves out lights that belong to the burst high above; those near the
    // ground must have gone dark.
    for (const eng::LightInfo& l : eng::gatherRenderFrame(w, 1280, 720).lights)
        if (l.type == eng::LightInfo::Type::Point && l.position.y < 5) {
            EXPECT_EQ(l.intensity, 0) << "spent, dark";
        }
}

}  // namespace
