// The firework item: layout flag and install state with their logs and events, the
// colour indicator on a private material, the first-run marker, installing a layout,
// the overlap handlers, ignition by a tap through the camera's ray caster, and the
// sweep of "Exp" objects when any item goes.
#include "core/Pyrotechnics.h"

#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"

namespace {

using State = PyroInstallState;

// Must match the color array that itemJson writes into the material; the tests compare against it
// to prove that a new item, the shared material and the template were not recoloured.
const eng::Color kTemplateColor{0.2f, 0.3f, 0.4f, 1};

// Builds the template text around the id. The trigger box is 1 wide, 2 high and 1 deep with its
// centre at y = 1, so an item at the origin fills x -0.5 to 0.5 and y 0 to 2. The overlap
// distances and the camera height used further down rely on these numbers.
std::string itemJson(int id) {
    return R"({"name": "Item", "tag": "Pyro", "components": {
        "Pyrotechnics": {"_id": )" +
           std::to_string(id) + R"(},
        "MeshRenderer": {"material": {"color": [0.2, 0.3, 0.4, 1], "texture": "paper_red"}},
        "BoxCollider": {"isTrigger": true, "center": [0, 1, 0], "size": [1, 2, 1]}}})";
}

/// Records the item events while alive; the events are static, so it unsubscribes.
struct EventLog {
    // One list for all three signals, so a test can check the order between different events and
    // not just how often each was raised.
    std::vector<std::pair<std::string, Pyrotechnics*>> seen;
    int install, installed, layout;
    // The handlers capture this and write into seen, so the log has to stay where it was built
    // until its destructor runs.
    EventLog() {
        install = Pyrotechnics::OnUpdateInstallState.subscribe([this](Pyrotechnics* p) { seen.push_back({"state", p}); });
        installed = Pyrotechnics::OnPyroInstalled.subscribe([this](Pyrotechnics* p) { seen.push_back({"installed", p}); });
        layout = Pyrotechnics::OnUpdateLayoutState.subscribe([this](Pyrotechnics* p) { seen.push_back({"layout", p}); });
    }
    // Without this, the static signals would keep handlers pointing at a dead log, and the next
    // item to change state would write through them.
    ~EventLog() {
        Pyrotechnics::OnUpdateInstallState.unsubscribe(install);
        Pyrotechnics::OnPyroInstalled.unsubscribe(installed);
        Pyrotechnics::OnUpdateLayoutState.unsubscribe(layout);
    }
};

// Keeps the order of the entries, so comparing the result with a whole vector checks text, order
// and number at once, where count() checks a single text.
std::vector<std::string> texts(const eng::LogCapture& c) {
    std::vector<std::string> out;
    for (auto& e : c.entries()) out.push_back(e.text);
    return out;
}

class PyrotechnicsTest : public gt::GameTest {
protected:
    // Loads the template for an id once per world, under a name such as "item2", and clones it on
    // later calls. That is why two items with the same id start on the same material. The world
    // owns the item; the returned pointer is good only until the item is destroyed.
    Pyrotechnics* spawn(int id = 2, eng::Vec3 at = {}) {
        eng::SceneObject* t = w.findTemplate("item" + std::to_string(id));
        if (!t) t = eng::loadTemplateText(w, itemJson(id), "item" + std::to_string(id));
        eng::SceneObject* o = w.instantiate(*t);
        o->transform().setPosition(at);
        return o->getComponent<Pyrotechnics>();
    }
    // Fetch it again after a state change: the indicator puts a new material on the renderer, so a
    // pointer taken earlier still shows the old colour.
    static eng::MaterialPtr material(Pyrotechnics* p) { return p->getComponent<eng::MeshRenderer>()->material; }
};

TEST_F(PyrotechnicsTest, SetIsLayoutLogsAndAnnouncesOnlyChanges) {
    Pyrotechnics* p = spawn();
    EventLog ev;
    eng::LogCapture logs;
    // A new item is not a layout, so passing false changes nothing and must stay silent.
    p->SetIsLayout(false);
    EXPECT_TRUE(logs.entries().empty());
    EXPECT_TRUE(ev.seen.empty());

    p->SetIsLayout(true);
    // The repeated call is the one under test: four calls in all, but only the second and the
    // fourth change the flag, which gives two log lines and two events.
    p->SetIsLayout(true);
    EXPECT_TRUE(p->IsLayout());
    p->SetIsLayout(false);
    EXPECT_EQ(texts(logs), (std::vector<std::string>{"SetIsLayout: True", "SetIsLayout: False"}));
    ASSERT_EQ(ev.seen.size(), 2u);
    EXPECT_EQ(ev.seen[0], (std::pair<std::string, Pyrotechnics*>{"layout", p}));
    EXPECT_EQ(p->InstallState(), State::NotCanBeInstalled) << "the layout flag leaves the state alone";
}

TEST_F(PyrotechnicsTest, InstallStateSetsItsColourThenAnnounces) {
    struct Case {
        State from, to;
        eng::Color colour;
        const char* name;
    };
    const Case cases[] = {
        {State::NotCanBeInstalled, State::Installed, {1, 1, 1, 1}, "Installed"},
        {State::NotCanBeInstalled, State::CanBeInstalled, {0, 1, 0, 1}, "CanBeInstalled"},
        {State::CanBeInstalled, State::NotCanBeInstalled, {1, 0, 0, 1}, "NotCanBeInstalled"},
        {State::Installed, State::CanBeInstalled, {0, 1, 0, 1}, "CanBeInstalled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pyrotechnics* p = spawn();
        // Does nothing in the two rows that start from NotCanBeInstalled, the state of a new item.
        // In the others it makes a real change, which is why the subscription and the log capture
        // come after it.
        p->UpdateInstallState(c.from);
        eng::Color atEvent{};
        // Reads the colour from inside the handler, since a look after the call could not tell
        // whether the colour or the event came first. The handler refers to locals of this round,
        // so it is unsubscribed before they go out of scope.
        int token = Pyrotechnics::OnUpdateInstallState.subscribe([&](Pyrotechnics* q) {
            EXPECT_EQ(q, p);
            atEvent = material(q)->color;
        });
        eng::LogCapture logs;
        p->UpdateInstallState(c.to);
        Pyrotechnics::OnUpdateInstallState.unsubscribe(token);
        EXPECT_EQ(p->InstallState(), c.to);
        EXPECT_EQ(texts(logs), (std::vector<std::string>{std::string("UpdateInstallState: ") + c.name,
                                                         "Update install state indicator"}));
        EXPECT_EQ(material(p)->color, c.colour);
        EXPECT_EQ(atEvent, c.colour) << "the colour is set before the event";
        EXPECT_EQ(material(p)->texture, "paper_red") << "the copy keeps the rest of the material";
    }
}

TEST_F(PyrotechnicsTest, SameInstallStateIsIgnored) {
    Pyrotechnics* p = spawn();
    eng::MaterialPtr before = material(p);
    EventLog ev;
    eng::LogCapture logs;
    p->UpdateInstallState(State::NotCanBeInstalled);
    EXPECT_TRUE(logs.entries().empty());
    EXPECT_TRUE(ev.seen.empty());
    // Comparing pointers, not colours, shows that an ignored call does not even copy the material.
    EXPECT_EQ(material(p), before);
    EXPECT_EQ(material(p)->color, kTemplateColor) << "a new item keeps the template's colour";
}

TEST_F(PyrotechnicsTest, IndicatorColoursAPrivateCopyOnly) {
    Pyrotechnics* a = spawn();
    Pyrotechnics* b = spawn();
    // Kept so that the original can still be inspected after item a has moved to its own copy.
    eng::MaterialPtr shared = material(a);
    ASSERT_EQ(material(b), shared) << "clones start on one material";

    a->UpdateInstallState(State::Installed);
    eng::MaterialPtr first = material(a);
    EXPECT_NE(first, shared);
    EXPECT_EQ(material(b), shared);
    EXPECT_EQ(shared->color, kTemplateColor);
    // If the colour reached the template, each item cloned from it later would start with the
    // wrong one.
    EXPECT_EQ(w.findTemplate("item2")->getComponent<eng::MeshRenderer>()->material->color, kTemplateColor);

    a->UpdateInstallState(State::CanBeInstalled);
    // The second change must not recolour the copy made by the first: first stays white while the
    // item itself turns green.
    EXPECT_NE(material(a), first) << "a fresh copy per change";
    EXPECT_EQ(first->color, (eng::Color{1, 1, 1, 1}));
}

TEST_F(PyrotechnicsTest, FirstRunMarkerOnlyForNumberOne) {
    struct Case {
        int id;
        int stored;  // -1: key absent
        int after;   // -1: key absent
    };
    // The stored 0 separates the two rules: number 1 raises it to 1, while number 2 leaves it at 0
    // and does not create the key when it is absent.
    const Case cases[] = {{1, -1, 1}, {1, 0, 1}, {1, 1, 1}, {2, -1, -1}, {2, 0, 0}, {7, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + ", stored " + std::to_string(c.stored));
        eng::StoredSettings& s = w.settings();
        // The rounds share the world's settings, so a marker written by one would otherwise decide
        // the outcome of the next.
        s.deleteAll();
        if (c.stored >= 0) s.setInt("WORKALPHA", c.stored);
        Pyrotechnics* p = spawn(c.id);
        p->UpdateInstallState(State::Installed);
        // A second change after the marker is set must leave it as it is.
        p->UpdateInstallState(State::CanBeInstalled);
        EXPECT_EQ(s.hasKey("WORKALPHA"), c.after >= 0);
        if (c.after >= 0) {
            EXPECT_EQ(s.getInt("WORKALPHA"), c.after);
        }
        EXPECT_EQ(s.values().size(), c.after >= 0 ? 1u : 0u) << "no other key is touched";
    }
}

TEST_F(PyrotechnicsTest, InstallOnlyTurnsAGreenLayoutIntoAPlacedItem) {
    struct Case {
        bool layout;
        State state;
        bool installs;
    };
    // Both conditions are needed, the layout flag and CanBeInstalled; the other rows break one or
    // both of them.
    const Case cases[] = {
        {true, State::CanBeInstalled, true},      {true, State::NotCanBeInstalled, false},
        {true, State::Installed, false},          {false, State::CanBeInstalled, false},
        {false, State::Installed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout ? "layout " : "placed ") + std::to_string(int(c.state)));
        Pyrotechnics* p = spawn();
        p->SetIsLayout(c.layout);
        p->UpdateInstallState(c.state);
        // Read from the item because it differs by row: with NotCanBeInstalled the call above
        // changes nothing, so the item still has the template's colour and not red.
        eng::Color colour = material(p)->color;
        // Recording starts after the set-up, whose own logs and events would otherwise be counted
        // as Install's.
        EventLog ev;
        eng::LogCapture logs;
        p->Install();
        EXPECT_EQ(p->InstallState(), c.state) << "installing keeps the state and its colour";
        EXPECT_EQ(material(p)->color, colour);
        if (c.installs) {
            EXPECT_FALSE(p->IsLayout());
            EXPECT_EQ(texts(logs), (std::vector<std::string>{"SetIsLayout: False", "pyro installed"}));
            using E = std::pair<std::string, Pyrotechnics*>;
            // Layout listeners hear first, and by then the flag is already off; installed
            // listeners follow.
            EXPECT_EQ(ev.seen, (std::vector<E>{{"layout", p}, {"installed", p}}));
        } else {
            EXPECT_EQ(p->IsLayout(), c.layout);
            EXPECT_TRUE(logs.entries().empty());
            EXPECT_TRUE(ev.seen.empty());
        }
    }
}

TEST_F(PyrotechnicsTest, OverlapHandlersTurnOnlyALayoutRedOrGreen) {
    enum Notice { Stay, Exit };
    struct Case {
        bool layout;
        const char* otherTag;
        Notice notice;
        State from, to;
    };
    // Only a layout meeting the tag "Pyro" reacts: a stay gives NotCanBeInstalled, an exit gives
    // CanBeInstalled. The rest must keep their state, whether the other tag is wrong or the item
    // is already placed.
    const Case cases[] = {
        {true, "Pyro", Stay, State::CanBeInstalled, State::NotCanBeInstalled},
        {true, "Pyro", Exit, State::NotCanBeInstalled, State::CanBeInstalled},
        {true, "Pyro", Stay, State::NotCanBeInstalled, State::NotCanBeInstalled},
        {true, "Untagged", Stay, State::CanBeInstalled, State::CanBeInstalled},
        {true, "Exp", Exit, State::NotCanBeInstalled, State::NotCanBeInstalled},
        {false, "Pyro", Stay, State::Installed, State::Installed},
        {false, "Pyro", Exit, State::Installed, State::Installed},
        {false, "Pyro", Exit, State::NotCanBeInstalled, State::NotCanBeInstalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout ? "layout, " : "placed, ") + c.otherTag + (c.notice == Stay ? " stays" : " leaves"));
        Pyrotechnics* p = spawn();
        p->SetIsLayout(c.layout);
        p->UpdateInstallState(c.from);
        eng::Color colour = material(p)->color;
        eng::SceneObject* other = w.createObject("Other");
        other->tag = c.otherTag;
        auto* col = other->addComponent<eng::BoxCollider>();
        // Called directly, with no frame run, so the engine's own triggers play no part although
        // the items of all rounds stand at the origin.
        c.notice == Stay ? p->onTriggerStay(*col) : p->onTriggerExit(*col);
        EXPECT_EQ(p->InstallState(), c.to);
        if (c.from == c.to) {
            EXPECT_EQ(material(p)->color, colour);
        }
    }
}

TEST_F(PyrotechnicsTest, AnOverlappingLayoutTurnsRedAndGreenThroughTheEnginesTriggers) {
    Pyrotechnics* p = spawn();
    p->SetIsLayout(true);
    p->UpdateInstallState(State::CanBeInstalled);
    // At 0.8 the neighbour's box covers x 0.3 to 1.3 and overlaps the layout's by 0.2. The one at
    // -0.8 does the same on the other side, and the two are 0.6 apart, so each touches only the
    // layout.
    Pyrotechnics* a = spawn(3, {0.8f, 0, 0});
    Pyrotechnics* b = spawn(3, {-0.8f, 0, 0});
    a->UpdateInstallState(State::Installed);
    b->UpdateInstallState(State::Installed);
    frame();
    EXPECT_EQ(p->InstallState(), State::NotCanBeInstalled);
    EXPECT_EQ(a->InstallState(), State::Installed) << "placed items ignore the layout";
    EXPECT_EQ(material(p)->color, (eng::Color{1, 0, 0, 1}));

    // Leaving one neighbour turns it green, the other's next stay red again.
    eng::LogCapture logs;
    a->transform().setPosition({10, 0, 0});
    frame();
    // The state is red before and after this frame, so the log is the only trace of the short
    // green in between. It also fixes the order: the exit is handled before the remaining stay.
    EXPECT_EQ(texts(logs), (std::vector<std::string>{"UpdateInstallState: CanBeInstalled", "Update install state indicator",
                                                     "UpdateInstallState: NotCanBeInstalled",
                                                     "Update install state indicator"}));
    EXPECT_EQ(p->InstallState(), State::NotCanBeInstalled);

    // No neighbour is left to send a stay, so the green from this exit lasts.
    b->transform().setPosition({-10, 0, 0});
    frame();
    EXPECT_EQ(p->InstallState(), State::CanBeInstalled);
    EXPECT_EQ(material(p)->color, (eng::Color{0, 1, 0, 1}));

    // A collider of another tag overlapping the layout changes nothing.
    eng::SceneObject* prop = w.createObject("Prop");
    // The centre of the layout's box, so the two surely overlap and only the tag can keep the
    // state unchanged.
    prop->transform().setPosition({0, 1, 0});
    prop->addComponent<eng::BoxCollider>()->isTrigger = true;
    frames(3);
    EXPECT_EQ(p->InstallState(), State::CanBeInstalled);
}

TEST_F(PyrotechnicsTest, ATapLightsTheItemWhateverItsState) {
    eng::loadSceneText(w, R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -10],
        "components": {"Camera": {}, "PhysicsRaycaster": {}}}]})",
                       "cam.json");
    struct Case {
        bool layout;
        State state;
    };
    const Case cases[] = {{false, State::Installed}, {true, State::CanBeInstalled}, {true, State::NotCanBeInstalled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout ? "layout " : "placed ") + std::to_string(int(c.state)));
        Pyrotechnics* p = spawn();
        p->SetIsLayout(c.layout);
        p->UpdateInstallState(c.state);
        eng::LogCapture logs;
        tap(p->object());
        EXPECT_TRUE(p->activ);
        // The tap runs frames, so this also shows that no state or layout change was logged along
        // with the ignition.
        EXPECT_EQ(texts(logs), std::vector<std::string>{"点火"});
        EXPECT_EQ(p->IsLayout(), c.layout);
        EXPECT_EQ(p->InstallState(), c.state);

        tap(p->object());
        EXPECT_TRUE(p->activ);
        EXPECT_EQ(logs.count("点火"), 2) << "every tap answers again";
        // The next item spawns on the same spot. A leftover would overlap it, turning a layout
        // red, and could take the tap in its place.
        w.destroyImmediate(&p->object());
    }

    // A press that hits nothing lights nothing.
    Pyrotechnics* p = spawn();
    eng::LogCapture logs;
    frame(gt::kFrame, [](eng::InputState& in) {
        in.setMousePosition({5, 5});
        in.mouseButton(0, true);
    });
    // The release matters as much as the press, because an item is lit on the frame that lets go.
    frame(gt::kFrame, [](eng::InputState& in) { in.mouseButton(0, false); });
    EXPECT_FALSE(p->activ);
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(PyrotechnicsTest, ViewSwitchFollowsHalfARealSecondAfterEachTapWhateverTheTimeScale) {
    // The game screen shows the switch on its camera-mode buttons.
    eng::loadSceneText(w, R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -10], "components": {"Camera": {}, "PhysicsRaycaster": {}}},
        {"name": "ViewBtn", "components": {"Button": {}}}, {"name": "ObjBtn", "active": false, "components": {"Button": {}}},
        {"name": "UI", "components": {"UIController": {"btn_camModeView": "ViewBtn", "btn_camModeObj": "ObjBtn"}}}]})",
                       "ui.json");
    eng::SceneObject* viewBtn = gt::rootNamed(w, "ViewBtn");
    eng::SceneObject* objBtn = gt::rootNamed(w, "ObjBtn");
    // True while the switch has not happened yet: the view button is shown and the object button
    // is hidden.
    auto offered = [&] { return viewBtn->activeSelf() && !objBtn->activeSelf(); };
    auto reset = [&] {
        viewBtn->setActive(true);
        objBtn->setActive(false);
    };
    // A delay in scaled time would fail here: at 0 it would never end, and at 2 it would end after
    // 0.25 real seconds, inside the loop that still expects the old buttons.
    for (float scale : {1.0f, 0.0f, 2.0f}) {
        SCOPED_TRACE("time scale " + std::to_string(scale));
        reset();
        Pyrotechnics* p = spawn();
        w.clock().timeScale = scale;
        const double dt = 0.1;
        tap(p->object(), dt);  // the press frame and the release frame, which lights it
        // Checks at 0, 0.1, 0.2 and 0.3 s, each before its frame; the fifth frame, after the loop,
        // reaches 0.5 s.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(offered()) << "0." << i << " s after the release";
            frame(dt);
        }
        EXPECT_TRUE(offered()) << "0.4 s after the release";
        frame(dt);
        EXPECT_FALSE(offered()) << "switched 0.5 s after the release";

        // A second tap on the lit item schedules another switch.
        reset();
        tap(p->object(), dt);
        frames(4, dt);
        EXPECT_TRUE(offered());
        frame(dt);
        EXPECT_FALSE(offered());
        EXPECT_TRUE(p->activ);
        // Back to normal speed, so the scale under test ends with its round.
        w.clock().timeScale = 1;
        w.destroyImmediate(&p->object());
    }
}

TEST_F(PyrotechnicsTest, DestroyingAnyItemSweepsEveryExpObject) {
    Pyrotechnics* a = spawn();
    Pyrotechnics* b = spawn(3, {4, 0, 0});
    // A Ref reads as null once its object is destroyed, so it can be checked after the sweep,
    // where a raw pointer would dangle.
    std::vector<eng::Ref<eng::SceneObject>> exp;
    for (int i = 0; i < 3; ++i) {
        eng::SceneObject* o = w.createObject("Burst" + std::to_string(i));
        o->tag = "Exp";
        exp.push_back(o);
    }
    // A child of the surviving item, to show that the sweep reaches below the root objects and is
    // not limited to the destroyed item's own children.
    eng::SceneObject* ofB = w.createObject("Scorch", &b->object());
    ofB->tag = "Exp";
    exp.push_back(ofB);
    eng::Ref<eng::SceneObject> keep = w.createObject("Keep");
    eng::Ref<eng::SceneObject> itemB = &b->object();

    frame();
    w.destroy(&a->object());
    // One frame has to be enough for both the removal of the item and the sweep it sets off.
    frame();
    for (auto& r : exp) EXPECT_EQ(r.get(), nullptr);
    EXPECT_NE(keep.get(), nullptr);
    EXPECT_NE(itemB.get(), nullptr) << "the other firework stays, only its Exp objects go";
}

}  // namespace
