// Cloning trees: what a copy takes from its source (names, tags, poses, fields),
// where its references point, how templates stay out of the running scene, and
// the hooks a fresh copy gets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/TestJournal.h"
#include "engine/math/Quat.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

/// Settings of each kind a clone must carry, references included; hooks go to the journal.
class Linker : public Behaviour {
    ENG_COMPONENT(Linker, "test.clone.linker")
public:
    float speed = 1;
    std::string word;
    Ref<SceneObject> target;
    Ref<Linker> peer;
    std::vector<Ref<SceneObject>> list;
    int hits = 0;
    // The visitor gets the five settings by a plain call and hits through state(). The tests
    // expect a copy to carry both kinds, so a new member must be visited here to be covered by
    // them.
    template <class V>
    void fields(V& v) {
        v("speed", speed);
        v("word", word);
        v("target", target);
        v("peer", peer);
        v("list", list);
        v.state("hits", hits);
    }
    void awake() override {
        // Where the references point when the copy first sees them.
        std::string t = target ? target->path() : "-";
        // A null target is written as "-", which is what Spare gives because its references are
        // left unset.
        note("awake(" + t + ")");
    }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        ++hits;
        note("update");
    }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

private:
    void note(const std::string& hook) {
        // The name is read when the hook runs, so renaming a copy changes its later lines but not
        // its awake line. The "T:" prefix makes a hook that runs on a template stand out from the
        // same hook on its copy.
        journal().push_back((object().isTemplate() ? "T:" : "") + object().name + "." + hook);
    }
};

::testing::AssertionResult vecNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    // Each axis is compared by itself, with a tolerance for the rounding of rotations. Angles are
    // not wrapped: -90 and 270 count as different, so expected angles must be in the form that
    // eulerAngles() returns.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Builds a template, Rocket, with an active child FIT and an inactive child Spare, each carrying a
// Linker. Stage is a live object and Spark a second template, both outside that tree, so
// references can lead inside it, to the scene or to another template. gtest makes a new fixture
// for each test, so no test sees another's world.
class Clone : public TestJournal {
protected:
    void SetUp() override {
        TestJournal::SetUp();
        outside = w.createObject("Stage");
        other = w.createTemplateObject("Spark");
        rocket = w.createTemplateObject("Rocket");
        rocket->tag = "Pyro";
        rocket->transform().setLocalPosition({1, 2, 3});
        rocket->transform().setLocalEulerAngles({0, 90, 0});
        rocket->transform().setLocalScale({2, 2, 2});
        fit = w.createObject("FIT", rocket);  // a template's child is part of the template
        fit->tag = "Fuse";
        fit->transform().setLocalPosition({0, 1, 0});
        fit->transform().setLocalEulerAngles({10, 0, 0});
        spare = w.createObject("Spare", rocket);
        // Switched off so that the tests can tell a copied but inactive child from one whose hooks
        // have run.
        spare->setActive(false);

        rootLinker = rocket->addComponent<Linker>();
        fitLinker = fit->addComponent<Linker>();
        spare->addComponent<Linker>();
        // Differs from the default of 1, so a copy that was merely default-constructed would fail
        // the check.
        rootLinker->speed = 2.5f;
        rootLinker->word = "bang";
        rootLinker->target = fit;
        // The two Linkers refer to each other, so neither copy can be pointed right until both
        // exist.
        rootLinker->peer = fitLinker;
        // One list mixes an inner object, an outer one and the root itself, so each element has to
        // be mapped or kept on its own.
        rootLinker->list = {fit, outside, rocket};
        fitLinker->target = outside;
        fitLinker->peer = rootLinker;
        fitLinker->list = {other};
        journal().clear();
    }

    World w;
    SceneObject *outside, *other, *rocket, *fit, *spare;
    Linker *rootLinker, *fitLinker;
};

TEST_F(Clone, CopiesTheTreeAndPointsInnerReferencesAtTheCopy) {
    ASSERT_TRUE(fit->isTemplate());
    SceneObject* copy = w.instantiate(*rocket);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, rocket);
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_EQ(copy->name, "Rocket");
    EXPECT_EQ(copy->tag, "Pyro");
    EXPECT_TRUE(vecNear(copy->transform().localPosition(), {1, 2, 3}));
    EXPECT_TRUE(vecNear(copy->transform().localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(vecNear(copy->transform().localScale(), {2, 2, 2}));
    // Must hold before getChild() is used below. Children are expected in creation order: FIT at
    // 0, Spare at 1.
    ASSERT_EQ(copy->transform().childCount(), 2);
    SceneObject* cfit = &copy->transform().getChild(0)->object();
    SceneObject* cspare = &copy->transform().getChild(1)->object();
    EXPECT_EQ(cfit->path(), "Rocket/FIT");
    EXPECT_EQ(cfit->tag, "Fuse");
    EXPECT_TRUE(vecNear(cfit->transform().localPosition(), {0, 1, 0}));
    EXPECT_TRUE(vecNear(cfit->transform().localEulerAngles(), {10, 0, 0}));
    EXPECT_FALSE(cspare->activeSelf());

    auto* cl = copy->getComponent<Linker>();
    auto* cfl = cfit->getComponent<Linker>();
    ASSERT_TRUE(cl && cfl);
    EXPECT_EQ(cl->speed, 2.5f);
    EXPECT_EQ(cl->word, "bang");
    // Inside the tree: the copy's own objects and components.
    EXPECT_EQ(cl->target.get(), cfit);
    EXPECT_EQ(cl->peer.get(), cfl);
    EXPECT_EQ(cfl->peer.get(), cl);
    ASSERT_EQ(cl->list.size(), 3u);
    EXPECT_EQ(cl->list[0].get(), cfit);
    EXPECT_EQ(cl->list[2].get(), copy);
    // Outside the tree: kept.
    EXPECT_EQ(cl->list[1].get(), outside);
    EXPECT_EQ(cfl->target.get(), outside);
    ASSERT_EQ(cfl->list.size(), 1u);
    EXPECT_EQ(cfl->list[0].get(), other);

    // The template keeps its own references.
    EXPECT_EQ(rootLinker->target.get(), fit);
    EXPECT_EQ(rootLinker->peer.get(), fitLinker);

    // Hooks run at once, with references already pointing at the copy; the inactive
    // child waits for activation.
    EXPECT_EQ(journal(), (Lines{"Rocket.awake(Rocket/FIT)", "Rocket.onEnable", "FIT.awake(Stage)", "FIT.onEnable"}));
    journal().clear();
    // No frame is stepped here, so activation alone brings awake and onEnable, and start is
    // absent.
    cspare->setActive(true);
    EXPECT_EQ(journal(), (Lines{"Spare.awake(-)", "Spare.onEnable"}));

    // A second copy must refer to its own FIT, not to the first copy's, so the mapping from source
    // to copy may not outlast one call.
    SceneObject* second = w.instantiate(*rocket);
    EXPECT_EQ(second->getComponent<Linker>()->target.get(), &second->transform().getChild(0)->object());
}

TEST_F(Clone, TemplatesAreNeverRunNorFound) {
    // Registering makes the template reachable through findTemplate() only; the ordinary lookups
    // below must still miss it.
    w.registerTemplate("Rocket", rocket);
    for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
    EXPECT_EQ(journal(), Lines{});
    EXPECT_EQ(rootLinker->hits, 0);
    EXPECT_EQ(w.find("Rocket"), nullptr);
    EXPECT_EQ(w.find("FIT"), nullptr);
    EXPECT_EQ(w.find("Rocket/FIT"), nullptr);
    EXPECT_EQ(w.findWithTag("Pyro"), nullptr);
    EXPECT_TRUE(w.findAllWithTag("Fuse").empty());
    EXPECT_TRUE(w.findObjectsOfType<Linker>().empty());
    EXPECT_EQ(w.roots(), std::vector<SceneObject*>{outside});
    EXPECT_EQ(w.findTemplate("Rocket"), rocket);

    SceneObject* copy = w.instantiate(*w.findTemplate("Rocket"));
    EXPECT_EQ(w.find("Rocket"), copy);
    EXPECT_EQ(w.findWithTag("Pyro"), copy);
    EXPECT_EQ(w.find("Rocket/FIT"), &copy->transform().getChild(0)->object());
    // Three Linkers were copied, but Spare is inactive and is not counted, which leaves those of
    // Rocket and FIT.
    EXPECT_EQ(w.findObjectsOfType<Linker>().size(), 2u);
    journal().clear();
    w.step(1.0 / 60);
    EXPECT_EQ(journal(), (Lines{"Rocket.start", "FIT.start", "Rocket.update", "FIT.update"}));
    EXPECT_EQ(rootLinker->hits, 0);
}

TEST_F(Clone, UnderAParentKeepsLocalPoseAtAPositionSetsWorldPose) {
    SceneObject* holder = w.createObject("Holder");
    holder->transform().setPosition({10, 0, 0});
    holder->transform().setEulerAngles({0, 180, 0});

    SceneObject* under = w.instantiate(*rocket, holder);
    EXPECT_EQ(under->transform().parent(), &holder->transform());
    EXPECT_TRUE(vecNear(under->transform().localPosition(), {1, 2, 3}));
    // The holder's half turn about y takes local (1, 2, 3) to (-1, 2, -3), and its position adds
    // 10 to x, giving (9, 2, -3). The yaw adds up to 90 + 180 = 270.
    EXPECT_TRUE(vecNear(under->transform().position(), {9, 2, -3}));
    EXPECT_TRUE(vecNear(under->transform().eulerAngles(), {0, 270, 0}));

    // The given pose replaces the template's own position and rotation, while its scale of 2 is
    // kept.
    SceneObject* placed = w.instantiate(*rocket, {5, 6, 7}, Quat::euler(0, 0, 90));
    EXPECT_EQ(placed->transform().parent(), nullptr);
    EXPECT_TRUE(vecNear(placed->transform().position(), {5, 6, 7}));
    EXPECT_TRUE(vecNear(placed->transform().eulerAngles(), {0, 0, 90}));
    EXPECT_TRUE(vecNear(placed->transform().localScale(), {2, 2, 2}));
    SceneObject* pfit = &placed->transform().getChild(0)->object();
    EXPECT_TRUE(vecNear(pfit->transform().localPosition(), {0, 1, 0}));
    // The child's local (0, 1, 0) is doubled by the parent's scale to (0, 2, 0), and the quarter
    // turn about z takes that to (-2, 0, 0), so it ends at (3, 6, 7).
    EXPECT_TRUE(vecNear(pfit->transform().position(), {5 - 2, 6, 7})) << "child stays put in its parent's axes";
}

TEST_F(Clone, ACopyOfARunningObjectStartsAfresh) {
    SceneObject* live = w.instantiate(*rocket);
    live->name = "Live";
    // One frame gives the source a hits value of 1 and gets its start out of the way, so that any
    // start seen later belongs to the copy.
    w.step(1.0 / 60);
    live->getComponent<Linker>()->setEnabled(false);
    journal().clear();

    SceneObject* copy = w.instantiate(*live);
    copy->name = "Copy";
    auto* cl = copy->getComponent<Linker>();
    EXPECT_FALSE(cl->enabled()) << "enabled is a setting and is copied";
    EXPECT_EQ(cl->hits, 1) << "state is copied too";
    EXPECT_EQ(cl->target.get(), &copy->transform().getChild(0)->object());
    // The copy's behaviours are new: their own awake, onEnable and start.
    EXPECT_EQ(journal(), (Lines{"Live.awake(Live/FIT)", "FIT.awake(Stage)", "FIT.onEnable"}));
    journal().clear();
    cl->setEnabled(true);
    w.step(1.0 / 60);
    // The first FIT.update comes from the source's child, which started in the earlier frame; the
    // second comes from the copy's child. The source's own Linker is still disabled and writes
    // nothing.
    EXPECT_EQ(journal(),
              (Lines{"Copy.onEnable", "Copy.start", "FIT.start", "FIT.update", "Copy.update", "FIT.update"}));
}

TEST_F(Clone, ACopyPlacedInsideItsSourceCopiesTheSourceOnly) {
    SceneObject* live = w.instantiate(*rocket);
    // The source is also the new parent, so its child list grows through this very call. The copy
    // must hold just the children that were there before: FIT and Spare.
    SceneObject* copy = w.instantiate(*live, live);
    EXPECT_EQ(copy->transform().parent(), &live->transform());
    EXPECT_EQ(live->transform().childCount(), 3);
    EXPECT_EQ(copy->transform().childCount(), 2) << "the copy does not contain itself";
    EXPECT_EQ(copy->path(), "Rocket/Rocket");

    SceneObject* lfit = &live->transform().getChild(0)->object();
    SceneObject* deep = w.instantiate(*live, lfit);
    EXPECT_EQ(deep->path(), "Rocket/FIT/Rocket");
    // By now the source holds FIT, Spare and the first copy, so three children are right here.
    EXPECT_EQ(deep->transform().childCount(), 3);
    EXPECT_EQ(deep->transform().getChild(0)->childCount(), 0) << "the copy of FIT does not hold a copy of the copy";
}

}  // namespace
