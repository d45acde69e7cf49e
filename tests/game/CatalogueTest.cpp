// The catalogue of the real stage: every number from 1 to the number of templates
// is there once, each icon is named by its number, the ad-locked entries are the
// ones meant to be, and the palm rocket bursts into its fronds high up.
#include <map>
#include <set>

#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "effects/rocket.h"
#include "engine/math/Random.h"
#include "engine/particles/ParticleSystem.h"

namespace {

class CatalogueTest : public gt::GameTest {
protected:
    void SetUp() override {
        w.input().setScreenSize(1280, 720);
        eng::random().reseed(7);
        eng::loadSceneFile(w, gt::kAssets + "/stage.json");
        frame();
        ASSERT_NE(PyrotechnicsController::Instance(), nullptr);
    }
};

TEST_F(CatalogueTest, NumbersRunFromOneWithoutGapsAndIconsAreNamedByThem) {
    const auto& list = PyrotechnicsController::Instance()->PyroPrefList();
    ASSERT_EQ(list.size(), 18u) << "three full pages of six";
    std::map<int, std::string> byId;
    std::set<int> locked;
    for (const auto& ref : list) {
        Pyrotechnics* p = ref.get();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(byId.emplace(p->Id(), p->object().name).second) << "number " << p->Id() << " twice";
        EXPECT_EQ(p->Sprite(), std::to_string(p->Id())) << p->object().name;
        if (p->ADS) locked.insert(p->Id());
    }
    EXPECT_EQ(byId.begin()->first, 1);
    EXPECT_EQ(byId.rbegin()->first, 18);
    EXPECT_EQ(locked, (std::set<int>{6, 9}));
}

TEST_F(CatalogueTest, ThePalmRocketBurstsIntoItsFrondsHighUp) {
    PyrotechnicsController::Instance()->SelectAndSpawnPref(15);
    frame();
    eng::SceneObject* o = w.find("RocketPalm");
    ASSERT_NE(o, nullptr);
    tap(*o);
    auto* r = o->getComponent<rocket>();
    for (int f = 0; f < 60 * 12 && !r->stop; ++f) frame();
    ASSERT_TRUE(r->stop) << "burst within twelve seconds of the tap";
    eng::SceneObject* burst = nullptr;
    for (eng::SceneObject* e : w.findAllWithTag("Exp"))
        if (e->name == "BurstPalm") burst = e;
    ASSERT_NE(burst, nullptr);
    EXPECT_GT(burst->transform().position().y, 25);
    frames(60);
    auto* fronds = burst->getComponent<eng::ParticleSystem>();
    EXPECT_GT(fronds->sim().particles().size(), 10u) << "the fronds still fly a second later";
}

}  // namespace
