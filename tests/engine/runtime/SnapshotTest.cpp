// Snapshots: every live object, depth first, with its path, tag, active flag, world
// pose and each component's fields, the state fields included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Snapshot.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

// Builds a small scene, steps it twice and compares the snapshot's JSON with exact text, so field
// order and number format count as well. Gauge holds a field of each kind a snapshot must print:
// float, int, string, enum, object reference and state. Its fields method sets their order, and
// enumInfo supplies the names that replace enum numbers.
enum class Mode { Idle = 0, Lit = 1 };
EnumInfo enumInfo(Mode) {
    return {{{0, "Idle"}, {1, "Lit"}}};
}

class Gauge : public Behaviour {
    ENG_COMPONENT(Gauge, "test.snapshot.gauge")
public:
    float speed = 0.1f;
    int count = 3;
    std::string label = "fuse";
    Mode mode = Mode::Lit;
    Ref<SceneObject> target;
    bool stop = false;
    float LifeTime = 0;
    template <class V>
    void fields(V& v) {
        v("speed", speed);
        v("count", count);
        v("label", label);
        v("mode", mode);
        v("target", target);
        v.state("stop", stop);
        v.state("LifeTime", LifeTime);
    }
    void update() override {
        // A fixed amount per update, whatever the step length: two steps give exactly 0.5, which
        // sets stop.
        LifeTime += 0.25f;
        if (LifeTime >= 0.5f) stop = true;
    }
};

TEST(Snapshot, ListsEveryObjectWithPoseAndFields) {
    World w;
    SceneObject* root = w.createObject("Rocket");
    root->tag = "Pyro";
    root->transform().setPosition({1, 2, 3});
    root->transform().setEulerAngles({0, 90, 0});
    SceneObject* fit = w.createObject("FIT", root);
    fit->transform().setLocalPosition({0, 0, 1});
    fit->transform().setLocalEulerAngles({-10, 0, 0});
    SceneObject* off = w.createObject("Off", fit);
    off->setActive(false);
    SceneObject* other = w.createObject("Stage");
    auto* g = fit->addComponent<Gauge>();
    g->target = other;
    // A template lives in the same world but must not appear among the paths.
    SceneObject* t = w.createTemplateObject("Template");
    w.registerTemplate("Template", t);
    w.step(1.0 / 60);
    w.step(1.0 / 60);

    SnapshotJson s = snapshotWorld(w);
    ASSERT_TRUE(s.is_array());
    std::vector<std::string> paths;
    for (auto& o : s) paths.push_back(o["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"Rocket", "Rocket/FIT", "Rocket/FIT/Off", "Stage"}))
        << "templates are not part of the scene";

    EXPECT_EQ(s[0].dump(),
              R"({"path":"Rocket","tag":"Pyro","active":true,"position":[1.0,2.0,3.0],"euler":[0.0,90.0,0.0],)"
              R"("components":{}})");
    // World pose through the turned parent; euler in [0, 360); state fields listed too.
    const SnapshotJson& f = s[1];
    EXPECT_EQ(f["tag"], "Untagged");
    for (int i = 0; i < 3; ++i) {
        // The root's turn of 90 degrees about y carries the child's local offset (0, 0, 1) to (1,
        // 0, 0), so (1, 2, 3) becomes (2, 2, 3).
        EXPECT_NEAR(f["position"][i].get<double>(), (std::vector<double>{2, 2, 3})[i], 1e-5) << i;
        // The local pitch of -10 is reported as 350; the 90 comes from the parent.
        EXPECT_NEAR(f["euler"][i].get<double>(), (std::vector<double>{350, 90, 0})[i], 1e-4) << i;
    }
    // The float 0.1f must print as 0.1, not with the extra digits it gets when widened to double.
    EXPECT_EQ(f["components"].dump(),
              R"({"test.snapshot.gauge":{"speed":0.1,"count":3,"label":"fuse","mode":"Lit","target":"Stage",)"
              R"("stop":true,"LifeTime":0.5}})");
    EXPECT_EQ(s[2]["active"], false);

    // A reference whose target is gone shows as null.
    w.destroyImmediate(other);
    // The component still holds its Ref after the destruction, so the snapshot has to notice that
    // the object is gone.
    EXPECT_TRUE(snapshotObject(*fit)["components"]["test.snapshot.gauge"]["target"].is_null());
}

}  // namespace
