// Behaviour hooks through the real frame: when awake, onEnable, start, update,
// lateUpdate and onDisable run for objects made before a frame, during one, in a
// batch, inactive, or switched on and off.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/TestJournal.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

/// Writes "label.hook" for every hook; `onUpdate` adds work to its update.
class Probe : public Behaviour {
    ENG_COMPONENT(Probe, "test.lifecycle.probe")
public:
    Probe() = default;
    explicit Probe(std::string l, std::function<void(Probe&)> u = {}) : label(std::move(l)), onUpdate(std::move(u)) {}
    std::string label = "?";
    // Not passed to the visitor in fields(), unlike label. It may be empty, so update() tests it
    // before the call.
    std::function<void(Probe&)> onUpdate;
    template <class V>
    void fields(V& v) {
        v("label", label);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        // Written before the extra work runs, so hooks set off by that work, such as the awake of
        // a new object, follow this line in the journal.
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

private:
    void note(const char* hook) { journal().push_back(label + "." + hook); }
};

class Lifecycle : public TestJournal {
protected:
    /// The hooks the next frame runs.
    Lines frame() {
        // Drops whatever was written since the last take(), so hooks that ran between frames must
        // be checked before calling this.
        journal().clear();
        w.step(1.0 / 60);
        return take();
    }
    SceneObject* make(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = w.createObject(name, parent);
        // The label equals the object's name, so journal lines can be read as object names.
        o->addComponent<Probe>(name);
        return o;
    }
    World w;
};

TEST_F(Lifecycle, AwakeAtCreationStartsBeforeTheFirstUpdateOfTheNextFrame) {
    make("a");
    make("b");
    EXPECT_EQ(take(), (Lines{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));
    // Every new behaviour's start comes before any update of that frame.
    EXPECT_EQ(frame(), (Lines{"a.start", "b.start", "a.update", "b.update", "a.late", "b.late"}));
    EXPECT_EQ(frame(), (Lines{"a.update", "b.update", "a.late", "b.late"}));
}

TEST_F(Lifecycle, ObjectsMadeDuringAnUpdateStartInTheNextFrame) {
    bool made = false;
    SceneObject* a = w.createObject("a");
    a->addComponent<Probe>("a", [&](Probe&) {
        // std::exchange returns the old value and sets the flag, so c is made in the first update
        // only. Without it each frame would add another c.
        if (!std::exchange(made, true)) make("c");
    });
    // c wakes inside a's update, but it has not started, so it gets neither an update nor a late
    // hook in this frame.
    EXPECT_EQ(frame(), (Lines{"a.start", "a.update", "c.awake", "c.onEnable", "a.late"}));
    EXPECT_EQ(frame(), (Lines{"c.start", "a.update", "c.update", "a.late", "c.late"}));
}

TEST_F(Lifecycle, ABatchWakesEverythingAtItsOutermostEnd) {
    w.beginBatch();
    SceneObject* p = make("p");
    w.beginBatch();
    // Made between p and its child pc, so that the two orders differ: waking goes parent, child,
    // then next root (p, pc, q), while the frame follows creation (p, q, pc).
    make("q");
    make("pc", p);
    w.endBatch();
    EXPECT_EQ(take(), Lines{}) << "an inner end does not wake";
    w.endBatch();
    EXPECT_EQ(take(), (Lines{"p.awake", "p.onEnable", "pc.awake", "pc.onEnable", "q.awake", "q.onEnable"}));
    // Per-frame hooks run in creation order.
    EXPECT_EQ(frame(), (Lines{"p.start", "q.start", "pc.start", "p.update", "q.update", "pc.update", "p.late", "q.late",
                              "pc.late"}));
}

TEST_F(Lifecycle, InactiveObjectsSleepUntilActivated) {
    SceneObject* p = w.createObject("p");
    p->setActive(false);
    p->addComponent<Probe>("p");
    // c is active itself and sleeps only because its parent is inactive, so activating p is enough
    // to wake both, parent first.
    make("c", p);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(frame(), Lines{});

    p->setActive(true);
    EXPECT_EQ(take(), (Lines{"p.awake", "p.onEnable", "c.awake", "c.onEnable"}));
    EXPECT_EQ(frame(), (Lines{"p.start", "c.start", "p.update", "c.update", "p.late", "c.late"}));

    p->setActive(false);
    EXPECT_EQ(take(), (Lines{"p.onDisable", "c.onDisable"}));
    EXPECT_EQ(frame(), Lines{});
    p->setActive(true);
    EXPECT_EQ(take(), (Lines{"p.onEnable", "c.onEnable"})) << "awake and start run once";
    EXPECT_EQ(frame(), (Lines{"p.update", "c.update", "p.late", "c.late"}));

    // A child switched off by itself stays off when its parent comes back.
    SceneObject* c = w.find("c");
    c->setActive(false);
    // c is already off, so only p writes onDisable here.
    p->setActive(false);
    p->setActive(true);
    EXPECT_EQ(take(), (Lines{"c.onDisable", "p.onDisable", "p.onEnable"}));
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_EQ(w.find("c"), nullptr) << "find skips inactive objects";
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveObjectDisables) {
    SceneObject* off = w.createObject("off");
    off->setActive(false);
    SceneObject* a = make("a");
    // Gets awake, onEnable and start out of the way, so the frame after the move back shows just
    // update and late.
    frame();
    a->transform().setParent(&off->transform());
    EXPECT_EQ(take(), Lines{"a.onDisable"});
    EXPECT_EQ(frame(), Lines{});
    // As a root again, a is no longer under the inactive object and is enabled at once, with no
    // second awake or start.
    a->transform().setParent(nullptr, false);
    EXPECT_EQ(take(), Lines{"a.onEnable"});
    EXPECT_EQ(frame(), (Lines{"a.update", "a.late"}));
}

TEST_F(Lifecycle, SetEnabledSwitchesOneBehaviour) {
    SceneObject* a = make("a");
    auto* pa = a->getComponent<Probe>();
    SceneObject* b = make("b");
    auto* pb = b->getComponent<Probe>();
    // b was enabled on creation, so onDisable runs although its start has not. That start stays
    // pending and comes in the first frame after b is enabled again.
    pb->setEnabled(false);
    EXPECT_EQ(take(), (Lines{"a.awake", "a.onEnable", "b.awake", "b.onEnable", "b.onDisable"}));
    EXPECT_FALSE(pb->isActiveAndEnabled());
    EXPECT_EQ(frame(), (Lines{"a.start", "a.update", "a.late"})) << "a disabled behaviour does not start";

    pb->setEnabled(true);
    pa->setEnabled(false);
    EXPECT_EQ(take(), (Lines{"b.onEnable", "a.onDisable"}));
    EXPECT_EQ(frame(), (Lines{"b.start", "b.update", "b.late"}));
    pa->setEnabled(false);
    EXPECT_EQ(take(), Lines{}) << "no second onDisable";

    // Enabling on an inactive object waits for the object.
    a->setActive(false);
    // Both switches must be on before onEnable runs: the behaviour is enabled here, but the object
    // is still inactive. Activating it then gives onEnable alone, since a started in an earlier
    // frame.
    pa->setEnabled(true);
    EXPECT_EQ(take(), Lines{});
    a->setActive(true);
    EXPECT_EQ(take(), Lines{"a.onEnable"});
    EXPECT_EQ(frame(), (Lines{"a.update", "b.update", "a.late", "b.late"}));
}

TEST_F(Lifecycle, FindObjectsOfTypeSeesActiveObjectsOnly) {
    SceneObject* a = make("a");
    SceneObject* b = make("b");
    b->setActive(false);
    auto found = w.findObjectsOfType<Probe>();
    // Stops the test before found[0] is read if the list is empty.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(&found[0]->object(), a);
    b->setActive(true);
    EXPECT_EQ(w.findObjectsOfType<Probe>().size(), 2u);
    // With both objects active, the single lookup is expected to give the one created first.
    EXPECT_EQ(w.findObjectOfType<Probe>(), a->getComponent<Probe>());
}

}  // namespace
