// Destruction: at the end of the frame, at once, or after a delay in scaled time;
// handles that test absent afterwards even when the slot is reused; hooks that
// destroy other objects (or their own); and updates that destroy and create while
// the frame iterates. Run under the sanitizer build as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/TestJournal.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

/// Journals its hooks; each hook may run extra work given by the test.
class Doomed : public Behaviour {
    ENG_COMPONENT(Doomed, "test.destroy.doomed")
public:
    using Fn = std::function<void(Doomed&)>;
    Fn atAwake, atUpdate, atDisable, atDestroy;
    template <class V>
    void fields(V&) {}
    void awake() override { run("awake", atAwake); }
    void onEnable() override { run("onEnable", {}); }
    void update() override { run("update", atUpdate); }
    void lateUpdate() override { run("late", {}); }
    void onDisable() override { run("onDisable", atDisable); }
    void onDestroy() override { run("onDestroy", atDestroy); }

private:
    void run(const char* hook, const Fn& f) {
        journal().push_back(object().name + "." + hook);
        if (f) f(*this);
    }
};

class Destroy : public TestJournal {
protected:
    SceneObject* make(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = w.createObject(name, parent);
        o->addComponent<Doomed>();
        return o;
    }
    World w;
};

TEST_F(Destroy, TakesEffectAtTheEndOfTheFrame) {
    SceneObject* a = make("a");
    SceneObject* b = make("b");
    SceneObject* bc = make("bc", b);
    Ref<SceneObject> rb = b, rbc = bc;
    Ref<Doomed> rd = b->getComponent<Doomed>();
    bool sawB = false;
    w.step(1.0 / 60);
    a->getComponent<Doomed>()->atUpdate = [&](Doomed&) {
        w.destroy(w.find("b"));
        sawB = rb && w.find("b") == b && rd;
    };
    take();
    w.step(1.0 / 60);
    EXPECT_TRUE(sawB) << "still there for the rest of the frame";
    // b runs its update and late hooks in this frame, then goes with its child.
    EXPECT_EQ(take(), (Lines{"a.update", "b.update", "bc.update", "a.late", "b.late", "bc.late", "b.onDisable",
                             "b.onDestroy", "bc.onDisable", "bc.onDestroy"}));
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rbc);
    EXPECT_FALSE(rd);
    EXPECT_EQ(rb.get(), nullptr);
    EXPECT_EQ(w.find("b"), nullptr);
    EXPECT_EQ(w.find("bc"), nullptr);
    EXPECT_EQ(w.roots(), std::vector<SceneObject*>{a});
    EXPECT_EQ(w.findObjectsOfType<Doomed>().size(), 1u);
}

TEST_F(Destroy, ImmediatelyTakesTheChildrenAtOnce) {
    SceneObject* p = make("p");
    SceneObject* c = make("c", p);
    SceneObject* g = make("g", c);
    SceneObject* s = make("s", p);
    Ref<SceneObject> rc = c, rg = g;
    take();
    w.destroyImmediate(c);
    EXPECT_EQ(take(), (Lines{"c.onDisable", "c.onDestroy", "g.onDisable", "g.onDestroy"}));
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rg);
    ASSERT_EQ(p->transform().childCount(), 1);
    EXPECT_EQ(p->transform().getChild(0), &s->transform());
    w.step(1.0 / 60);
    EXPECT_EQ(take(), (Lines{"p.update", "s.update", "p.late", "s.late"}));
}

struct DelayCase {
    float delay;
    float timeScale;
    int frames;  // frames after the call until it is gone; -1: never within the run
};
void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.delay << " s at time scale " << c.timeScale;
}

class DestroyDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DestroyDelay, CountsScaledSeconds) {
    const DelayCase& c = GetParam();
    World w;
    w.clock().timeScale = c.timeScale;
    SceneObject* o = w.createObject("o");
    Ref<SceneObject> r = o;
    w.step(1.0 / 60);
    w.destroy(o, c.delay);
    int gone = -1;
    for (int i = 1; i <= 300 && gone < 0; ++i) {
        w.step(1.0 / 60);
        if (!r) gone = i;
    }
    EXPECT_EQ(gone, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Table, DestroyDelay,
                         ::testing::Values(DelayCase{1.0f, 1, 60}, DelayCase{1.5f, 1, 90}, DelayCase{0.1f, 1, 6},
                                           DelayCase{0.5f, 0.5f, 60}, DelayCase{1.0f, 2, 30}, DelayCase{0.01f, 1, 1},
                                           DelayCase{1.0f, 0, -1}));

TEST_F(Destroy, HandlesStayAbsentWhenTheSlotIsReused) {
    SceneObject* a = make("a");
    Ref<SceneObject> ra = a;
    Ref<Doomed> rda = a->getComponent<Doomed>();
    ObjectId old = a->id();
    w.destroyImmediate(a);
    SceneObject* b = make("b");
    ASSERT_EQ(b->id().index, old.index) << "the freed slot is reused";
    EXPECT_NE(b->id().gen, old.gen);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rda);
    EXPECT_EQ(w.resolve(old), nullptr);
    EXPECT_EQ(resolveObject(old), nullptr);
    Ref<SceneObject> rb = b;
    EXPECT_EQ(rb.get(), b);
    EXPECT_FALSE(rb == ra);
    // Every world lookup agrees.
    EXPECT_EQ(w.find("a"), nullptr);
    EXPECT_EQ(w.componentsOfType(Doomed::kTypeName).size(), 1u);
}

TEST_F(Destroy, HooksThatDestroyOtherObjects) {
    SceneObject* a = make("a");
    SceneObject* b = make("b");
    SceneObject* c = make("c");
    SceneObject* d = make("d");
    SceneObject* dc = make("dc", d);
    Ref<SceneObject> rb = b, rc = c, rd = d, rdc = dc;
    // a takes b at once and c at the end of the frame; dc takes its own parent.
    a->getComponent<Doomed>()->atDestroy = [&](Doomed&) {
        w.destroyImmediate(rb.get());
        w.destroy(rc.get());
    };
    dc->getComponent<Doomed>()->atDestroy = [&](Doomed&) { w.destroyImmediate(rd.get()); };
    take();
    w.destroy(a);
    w.destroy(dc);
    w.step(1.0 / 60);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rdc);
    EXPECT_FALSE(rd);
    EXPECT_TRUE(w.roots().empty());
    Lines l = take();
    for (const char* name : {"a", "b", "c", "d", "dc"})
        EXPECT_EQ(std::count(l.begin(), l.end(), std::string(name) + ".onDestroy"), 1) << name;
}

TEST_F(Destroy, HooksThatDestroyTheirOwnObjectAtOnce) {
    // A duplicate that removes itself in awake, and teardown hooks that ask again.
    struct Case {
        const char* name;
        std::function<void(Doomed&)> Doomed::*hook;
        bool destroyFirst;
    };
    for (const Case& k : {Case{"awake", &Doomed::atAwake, false}, Case{"onDisable", &Doomed::atDisable, true},
                          Case{"onDestroy", &Doomed::atDestroy, true}, Case{"update", &Doomed::atUpdate, false}}) {
        SCOPED_TRACE(k.name);
        World w2;
        journal().clear();
        SceneObject* o = w2.createObject("o");
        w2.createObject("kid", o)->addComponent<Doomed>();
        Ref<SceneObject> r = o;
        auto self = [&w2](Doomed& d) { w2.destroyImmediate(&d.object()); };
        // A component added later carries the hook, so that awake can take it too.
        auto d = std::make_unique<Doomed>();
        (*d).*(k.hook) = self;
        o->attach(std::move(d));
        if (r && k.destroyFirst) w2.destroy(r.get());
        for (int i = 0; i < 3; ++i) w2.step(1.0 / 60);
        EXPECT_FALSE(r);
        Lines l = journal();
        EXPECT_EQ(std::count(l.begin(), l.end(), "o.onDestroy"), 1);
        EXPECT_EQ(std::count(l.begin(), l.end(), "kid.onDestroy"), 1);
    }
}

TEST_F(Destroy, UpdatesThatDestroyAndCreateWhileTheFrameIterates) {
    // Each update takes the next object at once and the one after at the end of the
    // frame, and makes a replacement; the frame must neither crash nor skip the living.
    std::vector<Ref<SceneObject>> all;
    int made = 0;
    std::function<void(Doomed&)> churn = [&](Doomed& self) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].get() == &self.object()) {
                if (i + 1 < all.size()) w.destroyImmediate(all[i + 1].get());
                if (i + 2 < all.size()) w.destroy(all[i + 2].get());
                break;
            }
        SceneObject* n = make("n" + std::to_string(made++));
        n->getComponent<Doomed>()->atUpdate = churn;
        all.push_back(n);
    };
    for (int i = 0; i < 8; ++i) {
        SceneObject* o = make("o" + std::to_string(i));
        o->getComponent<Doomed>()->atUpdate = churn;
        all.push_back(o);
    }
    for (int f = 0; f < 40; ++f) {
        w.step(1.0 / 60);
        std::erase_if(all, [](const Ref<SceneObject>& r) { return !r; });
        ASSERT_FALSE(all.empty());
        ASSERT_LT(all.size(), 200u);
    }
    for (auto& r : all) EXPECT_NE(w.find(r->name), nullptr);
}

TEST_F(Destroy, UnloadingTheSceneKeepsWhatIsKeptAndTheTemplates) {
    SceneObject* keep = make("keep");
    keep->keepAcrossLoads = true;
    SceneObject* gone = make("gone");
    make("gonekid", gone);
    SceneObject* t = w.createTemplateObject("T");
    w.registerTemplate("T", t);
    take();
    w.unloadScene();
    EXPECT_EQ(take(), (Lines{"gone.onDisable", "gone.onDestroy", "gonekid.onDisable", "gonekid.onDestroy"}));
    EXPECT_EQ(w.roots(), std::vector<SceneObject*>{keep});
    EXPECT_EQ(w.findTemplate("T"), t);
}

}  // namespace
