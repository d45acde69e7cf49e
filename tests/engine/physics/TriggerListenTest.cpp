// Trigger pairs are tested only when one side listens: fireworks that stand at one
// spawn point and ignore each other cost nothing per pair, and a listener among them
// still hears every overlap.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/Triggers.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

class Listener : public Behaviour, public TriggerHandler {
    ENG_COMPONENT(Listener, "TestTriggerListener")
public:
    bool listening = false;
    std::map<std::string, int> stays, enters, exits;  // by the other object's name
    template <class V>
    void fields(V&) {}
    bool listensForTriggers() const override { return listening; }
    void onTriggerEnter(Collider& o) override { ++enters[o.object().name]; }
    void onTriggerStay(Collider& o) override { ++stays[o.object().name]; }
    void onTriggerExit(Collider& o) override { ++exits[o.object().name]; }
};

Listener* item(World& w, const std::string& name) {
    SceneObject* o = w.createObject(name);
    o->addComponent<BoxCollider>()->isTrigger = true;
    return o->addComponent<Listener>();
}

TEST(TriggerListen, OnlyPairsWithAListeningSideAreNoticed) {
    World w;
    Listener* a = item(w, "A");
    Listener* b = item(w, "B");
    Listener* c = item(w, "C");
    w.createObject("Prop")->addComponent<BoxCollider>();  // solid, no handler
    for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
    for (Listener* l : {a, b, c}) {
        EXPECT_TRUE(l->stays.empty() && l->enters.empty() && l->exits.empty()) << l->object().name;
    }

    c->listening = true;  // a layout copy raised among placed items
    for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
    EXPECT_EQ(c->enters, (std::map<std::string, int>{{"A", 1}, {"B", 1}, {"Prop", 1}}));
    EXPECT_EQ(c->stays, (std::map<std::string, int>{{"A", 3}, {"B", 3}, {"Prop", 3}}));
    // The other side of a listened pair hears it too; the A-B pair stays untested.
    EXPECT_EQ(a->stays, (std::map<std::string, int>{{"C", 3}}));
    EXPECT_EQ(b->stays, (std::map<std::string, int>{{"C", 3}}));

    c->object().transform().setPosition({10, 0, 0});  // moved away: exit, once
    w.step(1.0 / 60);
    EXPECT_EQ(c->exits, (std::map<std::string, int>{{"A", 1}, {"B", 1}, {"Prop", 1}}));
    EXPECT_EQ(a->exits, (std::map<std::string, int>{{"C", 1}}));
}

}  // namespace
