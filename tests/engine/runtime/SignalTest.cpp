// Signals: handlers in subscription order, and a list that handlers change while
// it is being raised, including through the destruction of a subscriber's object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Signal.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;
using Lines = std::vector<std::string>;

// Raises signals whose handlers change the list during the raise, and compares the exact sequence
// of calls in a Lines vector. Additions wait for the next raise, while removals count at once, in
// nested raises too. subscribe returns the token that unsubscribe needs, so handlers capture token
// variables by reference, since these are filled only after the lambda is built. The component
// test takes the same route: destroying an object must run onDisable, which drops the handler
// before its captured object is gone.
TEST(Signal, HandlersJoinAndLeaveDuringARaise) {
    Signal<int> s;
    Lines got;
    int late = 0, b = 0;
    s.subscribe([&](int v) {
        got.push_back("a" + std::to_string(v));
        if (v == 1) late = s.subscribe([&](int w) { got.push_back("late" + std::to_string(w)); });
    });
    b = s.subscribe([&](int v) {
        got.push_back("b" + std::to_string(v));
        s.unsubscribe(b);  // once only
    });
    int c = s.subscribe([&](int v) { got.push_back("c" + std::to_string(v)); });
    s.subscribe([&](int v) {
        got.push_back("d" + std::to_string(v));
        // c stands before d in the list, so c2 is already recorded when this removes it; raise 3
        // is the first without c.
        if (v == 2) s.unsubscribe(c);
    });

    s(1);
    EXPECT_EQ(got, (Lines{"a1", "b1", "c1", "d1"})) << "a handler added during a raise waits for the next";
    got.clear();
    s(2);
    EXPECT_EQ(got, (Lines{"a2", "c2", "d2", "late2"}));
    got.clear();
    s(3);
    EXPECT_EQ(got, (Lines{"a3", "d3", "late3"}));

    got.clear();
    s.unsubscribe(late);
    // Runs after a and d but before the last handler, so raise 4 ends here with a4 and d4.
    s.subscribe([&](int) { s.clear(); });
    s.subscribe([&](int) { got.push_back("after clear"); });
    s(4);
    EXPECT_EQ(got, (Lines{"a4", "d4"}));
    EXPECT_FALSE(s.hasSubscribers());
    s(5);
    EXPECT_EQ(got, (Lines{"a4", "d4"}));
}

TEST(Signal, ARemovedHandlerIsNotCalledLaterInTheSameRaise) {
    Signal<int> s;
    Lines got;
    int second = 0;
    s.subscribe([&](int v) {
        got.push_back("first");
        s.unsubscribe(second);
        // The nested raise finishes first, hence third1 before third0; the test on v stops the
        // recursion.
        if (v == 0) s(1);  // a nested raise sees the same list
    });
    second = s.subscribe([&](int) { got.push_back("second"); });
    s.subscribe([&](int v) { got.push_back("third" + std::to_string(v)); });
    s(0);
    EXPECT_EQ(got, (Lines{"first", "first", "third1", "third0"}));
}

/// Listens while enabled, the usual way; its handler uses the object it lives on.
class Listener : public Behaviour {
    ENG_COMPONENT(Listener, "test.signal.listener")
public:
    // Static, so it outlives each test's world, and subscribers must be gone by the end.
    static inline Signal<> onBang;
    static inline Lines heard;
    template <class V>
    void fields(V&) {}
    void onEnable() override {
        token_ = onBang.subscribe([this] { heard.push_back(object().name); });
    }
    void onDisable() override { onBang.unsubscribe(token_); }

private:
    int token_ = 0;
};

TEST(Signal, ASubscriberDestroyedByAnEarlierHandlerIsNotCalled) {
    World w;
    Listener::heard.clear();
    SceneObject* victim = w.createObject("victim");
    // The first subscriber takes the second one's object at once.
    int killer = Listener::onBang.subscribe([&] {
        Listener::heard.push_back("killer");
        // The victim subscribed after the killer, so its handler is still ahead in this raise when
        // its object goes.
        w.destroyImmediate(w.find("victim"));
    });
    victim->addComponent<Listener>();
    w.createObject("bystander")->addComponent<Listener>();
    Listener::onBang();
    EXPECT_EQ(Listener::heard, (Lines{"killer", "bystander"}));
    Listener::onBang.unsubscribe(killer);
    w.destroyImmediate(w.find("bystander"));
    EXPECT_FALSE(Listener::onBang.hasSubscribers());
}

}  // namespace
