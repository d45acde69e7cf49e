// The frame's lists: what has nothing to do (a sleeping behaviour, an empty hook, an
// emitter stopped and empty, a source that ended) is off them and costs nothing, and
// what is woken runs again in the order a walk over everything would give.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/TestJournal.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

/// Writes "label.update" and "label.late"; `onUpdate` adds work to its update.
class Sleeper : public Behaviour {
    ENG_COMPONENT(Sleeper, "test.sleep.sleeper")
public:
    Sleeper() = default;
    explicit Sleeper(std::string l, std::function<void(Sleeper&)> u = {}) : label(std::move(l)), onUpdate(std::move(u)) {}
    std::string label = "?";
    std::function<void(Sleeper&)> onUpdate;
    template <class V>
    void fields(V& v) {
        v("label", label);
    }
    void start() override { journal().push_back(label + ".start"); }
    void update() override {
        journal().push_back(label + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void lateUpdate() override { journal().push_back(label + ".late"); }
    void onDestroy() override { journal().push_back(label + ".onDestroy"); }
};

/// A behaviour with no per-frame hooks of its own.
class Still : public Behaviour {
    ENG_COMPONENT(Still, "test.sleep.still")
public:
    template <class V>
    void fields(V&) {}
};

class Sleep : public TestJournal {
protected:
    Lines frame() {
        journal().clear();
        w.step(1.0 / 60);
        return take();
    }
    Sleeper* make(const std::string& name, std::function<void(Sleeper&)> u = {}) {
        return w.createObject(name)->addComponent<Sleeper>(name, std::move(u));
    }
    World w;
};

TEST_F(Sleep, ASleeperIsSkippedUntilWokenAndWakesInCreationOrder) {
    Sleeper* a = make("a");
    Sleeper* b = make("b");
    Sleeper* c = make("c");
    frame();
    b->setSleeping(true);
    EXPECT_EQ(frame(), (Lines{"a.update", "c.update", "a.late", "c.late"}));
    EXPECT_EQ(w.updateListSize(), 2u);

    // Woken by an earlier behaviour in the same stage: b is still ahead, so it runs now.
    a->onUpdate = [&](Sleeper&) { b->setSleeping(false); };
    EXPECT_EQ(frame(), (Lines{"a.update", "b.update", "c.update", "a.late", "b.late", "c.late"}));
    a->onUpdate = {};

    // Woken by a later one: the stage has passed b, so b's update waits for the next frame,
    // its late hook does not.
    b->setSleeping(true);
    c->onUpdate = [&](Sleeper&) { b->setSleeping(false); };
    EXPECT_EQ(frame(), (Lines{"a.update", "c.update", "a.late", "b.late", "c.late"}));
    c->onUpdate = {};
    EXPECT_EQ(frame(), (Lines{"a.update", "b.update", "c.update", "a.late", "b.late", "c.late"}));
}

TEST_F(Sleep, GoingIdleAndWokenWithinOneFrame) {
    Sleeper* a = make("a", [](Sleeper& s) { s.setSleeping(true); });
    Sleeper* b = make("b", [&](Sleeper&) { a->setSleeping(false); });
    frame();
    // a sleeps in its update and b wakes it before the late hooks: nothing of a is lost.
    EXPECT_EQ(frame(), (Lines{"a.update", "b.update", "a.late", "b.late"}));
    EXPECT_FALSE(a->sleeping());
    // Asleep and awake again in one call: still one update a frame, never two.
    b->onUpdate = [&](Sleeper&) {
        a->setSleeping(true);
        a->setSleeping(false);
    };
    a->onUpdate = {};
    EXPECT_EQ(frame(), (Lines{"a.update", "b.update", "a.late", "b.late"}));
}

TEST_F(Sleep, ReEnablingWakesAndDestroyingOrCloningASleeperIsSafe) {
    Sleeper* a = make("a");
    Sleeper* b = make("b");
    frame();
    a->setSleeping(true);
    b->setSleeping(true);
    EXPECT_EQ(frame(), Lines{});

    a->setEnabled(false);
    a->setEnabled(true);
    EXPECT_FALSE(a->sleeping()) << "enabling again wakes";
    EXPECT_EQ(frame(), (Lines{"a.update", "a.late"}));

    // A copy of a sleeper is a new behaviour: it starts, and it is awake.
    SceneObject* copy = w.instantiate(b->object());
    EXPECT_EQ(frame(), (Lines{"b.start", "a.update", "b.update", "a.late", "b.late"}));
    EXPECT_TRUE(b->sleeping());
    EXPECT_FALSE(copy->getComponent<Sleeper>()->sleeping());

    w.destroyImmediate(copy);
    w.destroy(&b->object());
    EXPECT_EQ(take(), Lines{"b.onDestroy"});
    EXPECT_EQ(frame(), (Lines{"a.update", "a.late", "b.onDestroy"}));
    EXPECT_EQ(w.updateListSize(), 1u);
    EXPECT_EQ(frame(), (Lines{"a.update", "a.late"}));
}

TEST_F(Sleep, DestroyedDuringAWalkIsNotVisited) {
    Sleeper* b = nullptr;
    make("a", [&](Sleeper&) {
        if (b) w.destroyImmediate(&b->object());
        b = nullptr;
    });
    Sleeper* later = make("b");
    make("c");
    frame();
    b = later;
    EXPECT_EQ(frame(), (Lines{"a.update", "b.onDestroy", "c.update", "a.late", "c.late"}));
}

TEST_F(Sleep, EmptyHooksLeaveTheListsAfterTheirFirstFrame) {
    for (int i = 0; i < 50; ++i) w.createObject("still")->addComponent<Still>();
    make("a");
    frame();
    EXPECT_EQ(w.updateListSize(), 1u);
    EXPECT_EQ(w.lateUpdateListSize(), 1u);
    EXPECT_EQ(frame(), (Lines{"a.update", "a.late"}));
}

ParticleSystem* emitter(World& w, const char* name, bool templ = false) {
    SceneObject* o = templ ? w.createTemplateObject(name) : w.createObject(name);
    auto* ps = o->addComponent<ParticleSystem>();
    ps->params.looping = false;
    ps->params.duration = 0.1f;
    ps->params.emissionRate = 0;
    ps->params.shape = EmitShape::Point;
    ps->params.lifetimeMin = ps->params.lifetimeMax = 0.5f;
    ps->params.bursts = {{0, 4, 1, 0.01f}};
    return ps;
}

size_t drawn(World& w) {
    size_t n = 0;
    for (auto& b : gatherRenderFrame(w, 64, 64).particles) n += b.particles.size();
    return n;
}

TEST_F(Sleep, AnEmitterLeavesWhenNothingIsAliveAndRejoinsWhenPlayed) {
    ParticleSystem* pop = emitter(w, "Pop", true);
    pop->params.lifetimeMin = pop->params.lifetimeMax = 1;
    pop->params.bursts.clear();
    ParticleSystem* star = emitter(w, "Star");
    star->onDeath = pop;
    star->onDeathCount = 3;
    for (int i = 0; i < 20; ++i) emitter(w, "idle");  // never played: never visited
    EXPECT_EQ(w.liveEmitters().size(), 0u);

    star->play();
    EXPECT_EQ(w.liveEmitters().size(), 1u);
    for (int f = 0; f < 45; ++f) w.step(1.0 / 60);
    // The stars died at 0.5 s; their death bursts live on in the emitter's own sub-emitter.
    EXPECT_EQ(star->sim().count(), 0u);
    EXPECT_EQ(drawn(w), 12u);
    EXPECT_EQ(w.liveEmitters().size(), 1u);
    for (int f = 0; f < 60; ++f) w.step(1.0 / 60);
    EXPECT_EQ(drawn(w), 0u);
    EXPECT_EQ(w.liveEmitters().size(), 0u) << "stopped and empty, sub-emitters too";

    star->play();
    w.step(1.0 / 60);
    EXPECT_EQ(drawn(w), 4u) << "played again, it bursts again";
    for (int f = 0; f < 40; ++f) w.step(1.0 / 60);
    EXPECT_EQ(drawn(w), 12u) << "and its dying stars burst their sub-emitter again";

    // Gone while listed: the list forgets it.
    w.destroyImmediate(&star->object());
    w.step(1.0 / 60);
    EXPECT_EQ(w.liveEmitters().size(), 0u);
    EXPECT_EQ(drawn(w), 0u);
}

TEST_F(Sleep, ASourceLeavesWhenItEndsAndRejoinsWhenPlayed) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = 100;
    clip->samples.assign(10, 0.0f);  // 0.1 s
    auto* src = w.createObject("src")->addComponent<AudioSource>();
    src->clip = clip;
    for (int i = 0; i < 10; ++i) w.createObject("quiet")->addComponent<AudioSource>()->clip = clip;
    w.step(1.0 / 60);
    EXPECT_EQ(w.audio().playingSources().size(), 0u);
    src->play();
    EXPECT_EQ(w.audio().playingSources().size(), 1u);
    EXPECT_EQ(w.audio().gather(w).voices.size(), 1u);
    for (int f = 0; f < 12; ++f) w.step(1.0 / 60);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(w.audio().playingSources().size(), 0u);
    EXPECT_TRUE(w.audio().gather(w).voices.empty());
    src->play();
    w.step(1.0 / 60);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_GT(src->playhead(), 0.0);
}

}  // namespace
