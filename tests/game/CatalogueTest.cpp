// The catalogue of the real stage: every number from 1 to the number of templates
// is there once, each icon is named by its number and baked, the ad-locked entries
// are the ones meant to be, the palm rocket bursts into its fronds high up, and the
// willow and chrysanthemum stars trail tails and glitter.
#include <fstream>
#include <map>
#include <set>

#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "effects/FuseTest.h"
#include "effects/fitil.h"
#include "effects/rocket.h"
#include "engine/render/RenderComponents.h"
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

    // Every icon is a baked 128 x 128 picture under its sprite's name.
    for (const auto& [id, name] : byId) {
        std::ifstream png(gt::kAssets + "/icons/" + std::to_string(id) + ".png", std::ios::binary);
        ASSERT_TRUE(png) << "no icon for " << name;
        unsigned char h[24] = {};
        png.read(reinterpret_cast<char*>(h), sizeof h);
        auto be32 = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 1), 3), "PNG") << name;
        EXPECT_EQ(be32(16), 128) << name;
        EXPECT_EQ(be32(20), 128) << name;
    }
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

// Willow and chrysanthemum stars leave tails of sub-sparks where they pass, with
// twinkling glitter among them; the willow's tails hang below its burst.
TEST_F(CatalogueTest, WillowAndChrysanthemumStarsTrailTailsAndGlitter) {
    struct Case {
        int id;
        const char* rocket;
        const char* burst;
        bool hangs;
    };
    const Case cases[] = {{3, "RocketWillow", "BurstWillow", true}, {2, "RocketBlue", "BurstChrysanthemum", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.burst);
        PyrotechnicsController::Instance()->SelectAndSpawnPref(c.id);
        frame();
        eng::SceneObject* o = w.find(c.rocket);
        ASSERT_NE(o, nullptr);
        o->getComponent<Pyrotechnics>()->activ = true;
        auto* r = o->getComponent<rocket>();
        for (int f = 0; f < 60 * 12 && !r->stop; ++f) frame();
        ASSERT_TRUE(r->stop);
        eng::SceneObject* burst = nullptr;
        for (eng::SceneObject* e : w.findAllWithTag("Exp"))
            if (e->name == c.burst) burst = e;
        ASSERT_NE(burst, nullptr);
        const float at = burst->transform().position().y;
        frames(int(60 * 1.5));
        size_t heads = 0, tails = 0, glitter = 0, below = 0;
        for (eng::ParticleSystem* ps : burst->getComponentsInChildren<eng::ParticleSystem>()) {
            heads += ps->sim().count();
            ps->forEachSub([&](const eng::ParticleParams& p, const eng::ParticleSim& sim) {
                (p.texture == "crackle" ? glitter : tails) += sim.count();
                if (p.texture != "crackle")
                    for (size_t i = 0; i < sim.count(); ++i) below += sim.position(i).y < at;
            });
        }
        EXPECT_GT(heads, 100u);
        EXPECT_GT(tails, 4 * heads) << "every star draws a tail";
        EXPECT_GT(glitter, 200u) << "and glitter twinkles among them";
        if (c.hangs) {
            EXPECT_GT(double(below), 0.6 * double(tails)) << "the willow droops";
        }
        w.destroyImmediate(o);
    }
}

// Every firework lit through a fuse shows it burning: a point light over the ground by
// the fuse a second after the tap; the fuse's lights are dark once it has burnt out.
TEST_F(CatalogueTest, EveryFuseLightsTheGroundWhileItBurns) {
    auto lightNear = [&](const eng::Vec3& p) {
        float most = 0;
        for (const eng::LightInfo& l : eng::gatherRenderFrame(w, 1280, 720).lights)
            if (l.type == eng::LightInfo::Type::Point && eng::distance(l.position, p) < 1.5f)
                most = std::max(most, l.intensity);
        return most;
    };
    int fuses = 0;
    for (int id = 1; id <= 18; ++id) {
        PyrotechnicsController::Instance()->SelectAndSpawnPref(id);
        frame();
        Pyrotechnics* p = PyrotechnicsController::Instance()->SpawnedPyro();
        ASSERT_NE(p, nullptr);
        eng::Transform* fit = p->transform().find("FIT");
        if (!fit) {
            w.destroyImmediate(&p->object());
            continue;
        }
        SCOPED_TRACE(p->object().name);
        ++fuses;
        EXPECT_EQ(lightNear(fit->position()), 0) << "cold";
        p->activ = true;
        frames(60);
        EXPECT_GT(lightNear(fit->position()), 1.0f) << "burning";
        auto* f = fit->object().getComponent<fitil>();
        for (int i = 0; i < 60 * 10 && !f->fit_stop; ++i) frame();
        ASSERT_TRUE(f->fit_stop);
        frames(90);
        auto lights = fit->object().getComponentsInChildren<eng::Light>(true);
        EXPECT_EQ(lights.size(), 2u) << "the flame's and the ember's";
        for (eng::Light* l : lights) EXPECT_EQ(l->intensity, 0) << "burnt out: " << l->object().path();
        w.destroyImmediate(&p->object());
        frame();
    }
    EXPECT_GE(fuses, 12);
}

}  // namespace
