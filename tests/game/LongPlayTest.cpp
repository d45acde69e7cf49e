// Long play: placed fireworks stay in the scene, so once spent they must leave every
// list a frame walks. Each catalogue firework is placed, tapped and left to burn out;
// afterwards the frame visits what it visited before the first was placed.
#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "engine/audio/AudioSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/runtime/Log.h"

namespace {

struct Lists {
    size_t updates, lates, emitters, sources;
    bool operator==(const Lists&) const = default;
};

Lists listsOf(eng::World& w) {
    return {w.updateListSize(), w.lateUpdateListSize(), w.liveEmitters().size(), w.audio().playingSources().size()};
}

void PrintTo(const Lists& l, std::ostream* os) {
    *os << "updates " << l.updates << ", late " << l.lates << ", emitters " << l.emitters << ", sources " << l.sources;
}

TEST(LongPlay, SpentFireworksLeaveEveryFrameListAndATapOnOneIsHarmless) {
    eng::World w;
    eng::resetLogSinks(false);
    registerGameComponents();
    eng::random().reseed(3);
    w.input().setScreenSize(1280, 720);
    eng::loadSceneFile(w, gt::kAssets + "/scene.json");
    gt::frame(w);
    auto* pc = PyrotechnicsController::Instance();
    ASSERT_NE(pc, nullptr);
    auto burnOut = [&](int id) {
        pc->SelectAndSpawnPref(id);
        Pyrotechnics* p = pc->SpawnedPyro();
        if (!p) return;
        p->activ = true;
        for (int f = 0; f < 45 * 60; ++f) gt::frame(w);
    };
    // The first one spent, with the game's screens as they stay from then on.
    burnOut(1);
    Pyrotechnics* first = pc->SpawnedPyro();
    const Lists one = listsOf(w);

    constexpr int kFirecracker = 8;
    int placed = 1;
    for (int id = 2; id <= 18; ++id) {
        if (id == kFirecracker || !pc->GetPyroPrefById(id)) continue;
        pc->SelectAndSpawnPref(id);
        ASSERT_NE(pc->SpawnedPyro(), nullptr) << "catalogue " << id;
        pc->SpawnedPyro()->activ = true;
        ++placed;
        for (int f = 0; f < 20; ++f) gt::frame(w);
    }
    ASSERT_GE(placed, 15);
    for (int f = 0; f < 45 * 60; ++f) gt::frame(w);
    EXPECT_EQ(listsOf(w), one) << "what stays of " << placed << " spent fireworks costs nothing per frame";

    // Tapped again, a spent firework stays spent; the game reacts as ever and nothing
    // joins for good.
    ASSERT_NE(first, nullptr);
    eng::LogCapture logs;
    for (int i = 0; i < 2; ++i) {
        first->onPointerClick({});
        for (int f = 0; f < 120; ++f) gt::frame(w);
    }
    EXPECT_EQ(logs.count("点火"), 2);
    EXPECT_EQ(listsOf(w), one);

    // The firecracker's countdown runs on below zero after its bang, so it keeps its hook.
    burnOut(kFirecracker);
    Lists cracker = one;
    ++cracker.updates;
    EXPECT_EQ(listsOf(w), cracker);
}

}  // namespace
