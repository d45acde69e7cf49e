// The JSON loader: templates and scenes that load, with references by path and by
// template name and placed template instances; and the errors, each naming the
// file, the object path and the field.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;
namespace fs = std::filesystem;

/// One field of each common kind, references to objects and components, and state.
class Burner : public Behaviour {
    ENG_COMPONENT(Burner, "TestBurner")
public:
    // Shared by all burners in the process, so the fixture sets it back to zero before each test
    // that counts wakes.
    static inline int awakes = 0;
    float speed = 1;
    int count = 0;
    bool lit = false;
    std::string label;
    Vec3 offset;
    Color tint;
    Ref<SceneObject> target;
    Ref<Burner> partner;
    std::vector<Ref<SceneObject>> list;
    float LifeTime = 0;
    // What awake saw: the loader runs it only once every field is in place.
    float speedAtAwake = -1;
    bool targetAtAwake = false;
    // The visitor gets each member by reference under the name that scene files and error messages
    // use. Renaming a string here means changing the JSON and the expected messages below.
    template <class V>
    void fields(V& v) {
        v("speed", speed);
        v("count", count);
        v("lit", lit);
        v("label", label);
        v("offset", offset);
        v("tint", tint);
        v("target", target);
        v("partner", partner);
        v("list", list);
        // Visited as state rather than as a plain field, which makes the loader refuse it in a
        // file; the "state_field" case expects that error.
        v.state("LifeTime", LifeTime);
    }
    // Copies what is set at this moment, so a field filled in after waking would show up as a
    // difference between the copy and the member. A burner that never woke keeps speedAtAwake at
    // -1.
    void awake() override {
        ++awakes;
        speedAtAwake = speed;
        targetAtAwake = bool(target);
    }
};

// Has no fields, so it stands for a component given as an empty JSON object, and using it does not
// change the count of burner wakes.
class Plain : public Component {
    ENG_COMPONENT(Plain, "TestPlain")
public:
    template <class V>
    void fields(V&) {}
};

// Carries no components, so its instances never add to Burner::awakes.
const char* kSpark = R"({"name": "Spark", "tag": "Pyro"})";

// Two burners, one on the root and one on FIT, whose references cover the forms the loader knows:
// a path, "." for the root, a template by name, and null for an empty reference. Loading it needs
// the Spark template as well, because the list names it.
const char* kRocket = R"({
  "name": "Rocket", "tag": "Pyro", "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2],
  "components": {
    "TestBurner": {"speed": 2.5, "count": 3, "lit": true, "label": "bang", "offset": [0.5, 0, -1],
                   "tint": "#ff8000", "target": "FIT", "partner": ".",
                   "list": ["FIT/Flame", ".", "template:Spark", null]}
  },
  "children": [
    {"name": "FIT", "position": [0, 1, 0], "components": {"TestBurner": {"target": "FIT/Flame", "partner": "."}},
     "children": [{"name": "Flame", "active": false}]}
  ]
})";

// Compares each axis by absolute difference, so rounding in poses and angles passes. A NaN in
// either vector makes the comparison false.
bool near(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// Gives each test a new world with the component types registered. gtest builds a new fixture
// object per test, so objects and templates from one test are not seen by the next.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine's own types are needed too: the emitter cases below load a ParticleSystem.
        registerEngineComponents();
        registerComponent<Burner>();
        registerComponent<Plain>();
        Burner::awakes = 0;
    }
    World w;
};

TEST_F(Loader, LoadsTemplatesWithInnerAndTemplateReferences) {
    // Spark goes in first because the rocket's list refers to it, and a reference to a template
    // the world does not have is a load error.
    ASSERT_NE(loadTemplateText(w, kSpark, "Spark"), nullptr);
    SceneObject* r = loadTemplateText(w, kRocket, "Rocket");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isTemplate());
    EXPECT_EQ(r->tag, "Pyro");
    EXPECT_TRUE(near(r->transform().localPosition(), {1, 2, 3}));
    EXPECT_TRUE(near(r->transform().localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(near(r->transform().localScale(), {2, 2, 2}));
    SceneObject* fit = &r->transform().find("FIT")->object();
    SceneObject* flame = &r->transform().find("FIT/Flame")->object();
    EXPECT_FALSE(flame->activeSelf());

    auto* b = r->getComponent<Burner>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->speed, 2.5f);
    EXPECT_EQ(b->count, 3);
    EXPECT_TRUE(b->lit);
    EXPECT_EQ(b->label, "bang");
    EXPECT_TRUE(near(b->offset, {0.5f, 0, -1}));
    // "#ff8000" splits into ff, 80 and 00: red is 255/255 = 1, green is 128/255, about 0.502, and
    // alpha is 1 because the text gives none.
    EXPECT_EQ(b->tint.r, 1.0f);
    EXPECT_NEAR(b->tint.g, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(b->tint.a, 1.0f);
    // Paths are relative to the file's root; "." is the root itself.
    EXPECT_EQ(b->target.get(), fit);
    // The path names an object, but the field wants a Burner, so the loader takes that component
    // from the object found.
    EXPECT_EQ(b->partner.get(), b);
    ASSERT_EQ(b->list.size(), 4u);
    EXPECT_EQ(b->list[0].get(), flame);
    EXPECT_EQ(b->list[1].get(), r);
    EXPECT_EQ(b->list[2].get(), w.findTemplate("Spark"));
    EXPECT_FALSE(b->list[3]);
    // FIT's own references separate the two readings of a path: taken from FIT itself, "FIT/Flame"
    // would find nothing and "." would give FIT's burner instead of the root's.
    auto* fb = fit->getComponent<Burner>();
    EXPECT_EQ(fb->target.get(), flame) << "paths start at the file's root, not at the object";
    EXPECT_EQ(fb->partner.get(), b);
    EXPECT_EQ(Burner::awakes, 0) << "templates do not wake";
}

// Runs a whole scene from disk: templates are read from the folder the scene names, objects and
// instances are built, references are joined, and only then does anything wake. The checks go
// through those stages in turn and finish with an unload.
TEST_F(Loader, LoadsASceneWithInstancesFromItsTemplateFolder) {
    // FW_TEST_TMP chooses where the files go; unset or empty, the system's temporary folder is
    // used. The process id in the folder name keeps test processes running side by side out of
    // each other's files.
    const char* env = std::getenv("FW_TEST_TMP");
    fs::path dir =
        fs::path(env && *env ? env : fs::temp_directory_path().string()) / ("loader-" + std::to_string(::getpid()));
    // Process ids come round again, so a folder of this name may be left from an earlier run, and
    // its files would be read as templates.
    fs::remove_all(dir);
    fs::create_directories(dir / "templates");
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
    // The rocket names the spark, whose file sorts after it.
    write(dir / "templates" / "Rocket.json", kRocket);
    write(dir / "templates" / "Spark.json", kSpark);
    // Must be passed over because it is not a JSON file; otherwise the load would fail or
    // templateNames would list more than two.
    write(dir / "templates" / "notes.txt", "not a template");
    // Pad refers to Launcher, which comes later in the list, so references can be resolved only
    // after all objects exist. The second instance gives no name, to show that it takes its
    // template's, and is inactive, to show that it does not wake.
    write(dir / "scene.json", R"({
      "templates": "templates",
      "settings": {"nightSky": false, "clearColor": [0.1, 0.2, 0.3], "fogDensity": 0.003},
      "objects": [
        {"name": "Stage", "keepAcrossLoads": true, "children": [
          {"name": "Pad", "components": {"TestBurner": {"speed": 4, "target": "Launcher/FIT", "partner": "Launcher",
                                                         "list": ["Stage/Pad", "Stage", "template:Rocket"]}}}]},
        {"instance": "Rocket", "name": "Launcher", "tag": "Main", "position": [0, 5, 0]},
        {"instance": "Rocket", "active": false},
        {"name": "Later", "components": {"TestPlain": {}}}
      ]
    })");
    loadSceneFile(w, (dir / "scene.json").string());
    // The scene is already in memory, so the folder can go before the checks; an ASSERT that
    // returns early then leaves no files behind.
    fs::remove_all(dir);

    EXPECT_EQ(w.templateNames(), (std::vector<std::string>{"Rocket", "Spark"}));
    EXPECT_FALSE(w.renderSettings().nightSky);
    EXPECT_NEAR(w.renderSettings().clearColor.b, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(w.renderSettings().fogDensity, 0.003f);
    std::vector<std::string> roots;
    for (SceneObject* o : w.roots()) roots.push_back(o->name);
    // Roots keep the order of the file, and the instance without a name appears as "Rocket". The
    // lookup by index further down relies on this order.
    EXPECT_EQ(roots, (std::vector<std::string>{"Stage", "Launcher", "Rocket", "Later"}));

    SceneObject* launcher = w.find("Launcher");
    ASSERT_NE(launcher, nullptr);
    EXPECT_FALSE(launcher->isTemplate());
    EXPECT_EQ(launcher->tag, "Main");
    // The instance's position replaces the template's [1, 2, 3] as a whole, while the scale, which
    // it does not mention, stays at 2.
    EXPECT_TRUE(near(launcher->transform().position(), {0, 5, 0}));
    EXPECT_TRUE(near(launcher->transform().localScale(), {2, 2, 2})) << "unset values come from the template";
    auto* lb = launcher->getComponent<Burner>();
    EXPECT_EQ(lb->target.get(), w.find("Launcher/FIT")) << "an instance's references lead into the instance";
    // A reference out of the rocket to another template is not redirected: the instance still
    // points at the Spark template itself.
    EXPECT_EQ(lb->list[2].get(), w.findTemplate("Spark"));

    auto* pad = w.find("Stage/Pad")->getComponent<Burner>();
    // The path starts at the scene's roots here, so it begins with the instance's name, Launcher,
    // and goes on into the children copied from the template.
    EXPECT_EQ(pad->target.get(), w.find("Launcher/FIT"));
    EXPECT_EQ(pad->partner.get(), lb);
    EXPECT_EQ(pad->list[0].get(), &pad->object());
    EXPECT_EQ(pad->list[1].get(), w.find("Stage"));
    EXPECT_EQ(pad->list[2].get(), w.findTemplate("Rocket"));

    // Awake ran once per active burner, after every field and instance was in place.
    EXPECT_EQ(Burner::awakes, 3);
    EXPECT_EQ(pad->speedAtAwake, 4);
    EXPECT_TRUE(pad->targetAtAwake);
    // Taken by index, as the third root. Its two burners are the ones missing from the count
    // above: the three that woke are on Pad, Launcher and Launcher/FIT.
    SceneObject* sleeping = w.roots()[2];
    EXPECT_FALSE(sleeping->activeSelf());
    EXPECT_EQ(sleeping->getComponent<Burner>()->speedAtAwake, -1);

    // Stage alone was marked keepAcrossLoads, so it survives with its child, while both instances
    // and Later go.
    w.unloadScene();
    EXPECT_EQ(w.roots(), std::vector<SceneObject*>{w.find("Stage")});
}

// One faulty scene and the error it must give. The name becomes part of the gtest test name, so it
// has to be unique within its table and use only letters, digits and underscores.
struct ErrorCase {
    std::string name;
    std::string scene;
    std::string message;  // the whole text, or its start when it ends in "..."
};
// gtest finds this by argument lookup when it prints a parameter. Without it, gtest would fall
// back to dumping the bytes of the struct, which say nothing about the case.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds a parameter to the Loader fixture, so each case also gets its own world and a wake count of
// zero.
class LoaderError : public Loader, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LoaderError, NamesFileObjectAndField) {
    const ErrorCase& c = GetParam();
    // Some cases place instances of Spark, and they must fail for their own reason rather than for
    // a missing template.
    ASSERT_NE(loadTemplateText(w, kSpark, "Spark"), nullptr);
    // Made before the load, so it tells undoing the failed scene apart from clearing the world:
    // this object must still be there at the end.
    SceneObject* keep = w.createObject("Existing");
    // Stays empty if the load succeeds, and no expected message is empty, so a scene that is
    // wrongly accepted fails the comparison.
    std::string got;
    try {
        loadSceneText(w, c.scene, "bad.json");
    } catch (const LoadError& e) {
        got = e.what();
    }
    // "..." stands for any text: the message starts with what is before it and ends with what follows.
    if (size_t dots = c.message.find("..."); dots != std::string::npos) {
        // The tail starts after the three dots. In "children_nesting" the head ends in "N/N/N/"
        // and the tail is the text about 32 levels; in "bad_json" the tail is empty, so only the
        // start counts. The size check stops head and tail from matching the same characters
        // twice.
        std::string head = c.message.substr(0, dots), tail = c.message.substr(dots + 3);
        EXPECT_TRUE(got.starts_with(head) && got.ends_with(tail) && got.size() >= head.size() + tail.size()) << got;
    } else {
        EXPECT_EQ(got, c.message);
    }
    // A scene that fails leaves nothing of itself behind, and wakes nothing.
    EXPECT_EQ(w.roots(), std::vector<SceneObject*>{keep});
    EXPECT_EQ(Burner::awakes, 0);
}

// Mistakes in keys, types and references. The expected texts show how a message is built: the
// file, then object names joined by slashes as in "A/B", then the component and the field. An
// instance without a name goes by its template's name. The lambda at the end turns the case name
// into the test name.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderError,
    ::testing::Values(
        ErrorCase{
            "unknown_field",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": {"TestBurner": {"sped": 1}}}]}]})",
            R"(bad.json: A/B: TestBurner: unknown field "sped")"},
        ErrorCase{"wrong_type_number",
                  R"({"objects": [{"name": "A", "components": {"TestBurner": {"speed": "fast"}}}]})",
                  R"(bad.json: A: TestBurner: field "speed": expected a number, got "fast")"},
        ErrorCase{"wrong_type_integer", R"({"objects": [{"name": "A", "components": {"TestBurner": {"count": 1.5}}}]})",
                  R"(bad.json: A: TestBurner: field "count": expected an integer, got 1.5)"},
        ErrorCase{"fog_out_of_range", R"({"settings": {"fogDensity": -0.01}})",
                  "bad.json: settings.fogDensity: expected 0 to 1 (per metre)"},
        ErrorCase{"wrong_type_bool", R"({"objects": [{"name": "A", "components": {"TestBurner": {"lit": 1}}}]})",
                  R"(bad.json: A: TestBurner: field "lit": expected true or false, got 1)"},
        ErrorCase{"wrong_type_vector",
                  R"({"objects": [{"name": "A", "components": {"TestBurner": {"offset": [1, 2]}}}]})",
                  R"(bad.json: A: TestBurner: field "offset": expected [x, y, z], got [1,2])"},
        ErrorCase{"state_field", R"({"objects": [{"name": "A", "components": {"TestBurner": {"LifeTime": 2}}}]})",
                  R"(bad.json: A: TestBurner: field "LifeTime": is set by the game, not by scene files)"},
        ErrorCase{"unknown_component", R"({"objects": [{"name": "A", "components": {"Nope": {}}}]})",
                  R"(bad.json: A: unknown component "Nope")"},
        ErrorCase{"unknown_object_key", R"({"objects": [{"name": "A", "children": [{"name": "B", "colour": 1}]}]})",
                  R"(bad.json: A/B: unknown key "colour")"},
        ErrorCase{"unknown_scene_key", R"({"objects": [], "things": 1})", R"(bad.json: unknown key "things")"},
        ErrorCase{"bad_pose", R"({"objects": [{"name": "A", "position": [1, "2", 3]}]})",
                  R"(bad.json: A: position: expected a number, got "2")"},
        ErrorCase{"name_not_a_string", R"({"objects": [{"name": 5}]})", R"(bad.json: "name" must be a string)"},
        ErrorCase{"reference_to_nothing",
                  R"({"objects": [{"name": "A", "components": {"TestBurner": {"target": "A/Missing"}}}]})",
                  R"(bad.json: A: TestBurner: field "target": reference "A/Missing" resolves to nothing)"},
        ErrorCase{"reference_in_list",
                  R"({"objects": [{"name": "A", "components": {"TestBurner": {"list": ["A", "B"]}}}]})",
                  R"(bad.json: A: TestBurner: field "list": reference "B" resolves to nothing)"},
        ErrorCase{"reference_without_component",
                  R"({"objects": [{"name": "A", "components": {"TestBurner": {"partner": "B"}}}, {"name": "B"}]})",
                  R"(bad.json: A: TestBurner: field "partner": "B" has no TestBurner)"},
        ErrorCase{"reference_to_missing_template",
                  R"({"objects": [{"name": "A", "components": {"TestBurner": {"target": "template:Nope"}}}]})",
                  R"(bad.json: A: TestBurner: field "target": no template named "Nope")"},
        ErrorCase{
            "reference_not_a_string", R"({"objects": [{"name": "A", "components": {"TestBurner": {"target": 7}}}]})",
            R"(bad.json: A: TestBurner: field "target": expected a reference (path, "template:NAME" or null), got 7)"},
        ErrorCase{"instance_of_nothing", R"({"objects": [{"instance": "Nope"}]})",
                  R"(bad.json: Nope: no template named "Nope")"},
        ErrorCase{"instance_unknown_key", R"({"objects": [{"instance": "Spark", "components": {}}]})",
                  R"(bad.json: Spark: unknown key "components")"},
        // A later failure also takes back the objects and instances made before it.
        ErrorCase{"after_good_objects",
                  R"({"objects": [{"name": "Good", "components": {"TestBurner": {}}}, {"instance": "Spark"},
                                  {"name": "C", "components": {"TestBurner": {"speed": null}}}]})",
                  R"(bad.json: C: TestBurner: field "speed": expected a number, got null)"},
        ErrorCase{"bad_json", R"({"objects": [)", "bad.json: not valid JSON (..."}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// Builds the large inputs for the limit cases below; a count of zero or less gives an empty
// string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
/// An object with `levels` levels of children below it.
std::string nested(int levels) {
    // Each level opens an object and its children array, and "]}" closes both, so the two repeats
    // must use the same count. With 2 levels the result is N, inside it N, and inside that Leaf.
    // The limit case asks for 40, past the allowed 32.
    return R"({"objects": [)" + repeat(R"({"name": "N", "children": [)", levels) + R"({"name": "Leaf"})" +
           repeat("]}", levels) + "]}";
}
/// One object with one emitter of these settings.
std::string emitter(const std::string& fields) {
    // The text goes in as it is, between the braces of the component, so a case can pass what a
    // JSON writer would not produce, such as the same key twice.
    return R"({"objects": [{"name": "E", "components": {"ParticleSystem": {)" + fields + "}}}]}";
}

// Hostile or mistaken files: each once hung, crashed or was taken silently.
INSTANTIATE_TEST_SUITE_P(
    Limits, LoaderError,
    ::testing::Values(
        ErrorCase{"number_past_double", R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
                  "bad.json: objects[0].position[1]: number overflow parsing '1e400'"},
        ErrorCase{"number_past_float", R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})",
                  "bad.json: A: position: 1e+39 is out of range"},
        ErrorCase{"integer_past_int", emitter(R"("maxParticles": 4294967296)"),
                  R"(bad.json: E: ParticleSystem: field "maxParticles": 4294967296 is out of range)"},
        ErrorCase{"duplicate_top_key", R"({"objects": [], "objects": []})", R"(bad.json: duplicate key "objects")"},
        ErrorCase{"duplicate_nested_key", R"({"objects": [{"name": "A"}, {"name": "B", "name": "C"}]})",
                  R"(bad.json: objects[1]: duplicate key "name")"},
        ErrorCase{"duplicate_field", emitter(R"("emissionRate": 1, "emissionRate": 2)"),
                  R"(bad.json: objects[0].components.ParticleSystem: duplicate key "emissionRate")"},
        ErrorCase{"json_nesting", R"({"objects": [)" + repeat("[", 100000) + repeat("]", 100000) + "]}",
                  "bad.json: nesting deeper than 100 levels"},
        ErrorCase{"children_nesting", nested(40), "bad.json: N/N/N/...: \"children\" nest deeper than 32 levels"},
        ErrorCase{"too_many_objects",
                  R"({"objects": [)" + repeat(R"({"name": "A"}, )", 5000) + R"({"name": "Z"}]})",
                  "bad.json: A: more than 4096 objects in one load"},
        ErrorCase{"too_many_instances",
                  R"({"objects": [)" + repeat(R"({"instance": "Spark"}, )", 5000) + R"({"instance": "Spark"}]})",
                  "bad.json: Spark: more than 4096 objects in one load"},
        ErrorCase{"max_particles_huge", emitter(R"("maxParticles": 2000000000, "emissionRate": 1e9)"),
                  R"(bad.json: E: ParticleSystem: field "maxParticles": 2e+09 is more than the limit of 100000)"},
        ErrorCase{"max_particles_negative", emitter(R"("maxParticles": -5)"),
                  R"(bad.json: E: ParticleSystem: field "maxParticles": -5 is below 0)"},
        ErrorCase{"emission_rate_huge", emitter(R"("emissionRate": 1e9)"),
                  R"(bad.json: E: ParticleSystem: field "emissionRate": 1e+09 is more than the limit of 100000)"},
        ErrorCase{"emission_rate_negative", emitter(R"("emissionRate": -1)"),
                  R"(bad.json: E: ParticleSystem: field "emissionRate": -1 is below 0)"},
        ErrorCase{"burst_count_huge", emitter(R"("bursts": [{"time": 0, "count": 1000000000}])"),
                  R"(bad.json: E: ParticleSystem: field "bursts.count": 1e+09 is more than the limit of 100000)"},
        ErrorCase{"burst_cycles_zero", emitter(R"("bursts": [{"count": 5, "cycles": 0}])"),
                  R"(bad.json: E: ParticleSystem: field "bursts.cycles": 0 is below 1)"},
        ErrorCase{"lifetime_inverted", emitter(R"("startLifetime": [0, -1])"),
                  R"(bad.json: E: ParticleSystem: field "startLifetime": [0, -1] is inverted (the first must not exceed the second))"},
        ErrorCase{"size_negative", emitter(R"("startSize": [-1, 2])"),
                  R"(bad.json: E: ParticleSystem: field "startSize": [-1, 2] starts below 0)"},
        ErrorCase{"speed_inverted", emitter(R"("startSpeed": [5, 1])"),
                  R"(bad.json: E: ParticleSystem: field "startSpeed": [5, 1] is inverted (the first must not exceed the second))"},
        ErrorCase{"duration_negative", emitter(R"("duration": -2)"),
                  R"(bad.json: E: ParticleSystem: field "duration": -2 is below 0)"}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// Loads broken templates from text. The name passed in is "Bad" and the messages begin with
// "Bad.json", so an error points at the file the template would come from.
TEST_F(Loader, TemplateErrorsNameTheTemplateFile) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The second case shows how paths differ from those in a scene: in a template they start below
    // the root, so the root's own name "R" finds nothing and "." is the way to refer to it.
    for (const Case& c : {
             Case{R"({"name": "R", "children": [{"name": "FIT", "components": {"TestBurner": {"x": 1}}}]})",
                  R"(Bad.json: R/FIT: TestBurner: unknown field "x")"},
             Case{R"({"name": "R", "components": {"TestBurner": {"target": "R"}}})",
                  R"(Bad.json: R: TestBurner: field "target": reference "R" resolves to nothing)"},
             Case{R"({"name": "R", "components": {"TestBurner": {"list": ["template:*"]}}})",
                  R"(Bad.json: R: TestBurner: field "list": no template named "*")"},
             Case{"[1, 2", "Bad.json: not valid JSON (..."},
         }) {
        std::string got;
        try {
            loadTemplateText(w, c.text, "Bad");
        } catch (const LoadError& e) {
            got = e.what();
        }
        std::string want = c.message;
        // Only a trailing "..." is understood here, unlike in the table test. Both texts are cut
        // to the length before the dots; a shorter message is left as it is and still fails the
        // comparison.
        if (want.ends_with("...")) {
            want.resize(want.size() - 3);
            got = got.substr(0, want.size());
        }
        EXPECT_EQ(got, want);
    }
}

}  // namespace

// First loads a scene on top of a base and checks the order of the merge, then points a scene at
// one unusable base after another and checks that the error carries the base's path, not that of
// the scene naming it.
TEST_F(Loader, ASceneBuildsOnItsBaseAndAnErrorInTheBaseNamesIt) {
    const char* env = std::getenv("FW_TEST_TMP");
    fs::path dir =
        fs::path(env && *env ? env : fs::temp_directory_path().string()) / ("loader-base-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "stages");
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
    // The base sits in a subfolder and is named relative to the folder of the scene that uses it,
    // as "stages/stage.json".
    write(dir / "stages" / "stage.json", R"({"settings": {"nightSky": false}, "objects": [{"name": "Ground"}]})");
    write(dir / "show.json", R"({"base": "stages/stage.json", "objects": [{"name": "Pad", "components": {"TestPlain": {}}}]})");
    write(dir / "broken.json", R"({"base": "stages/missing.json", "objects": []})");
    loadSceneFile(w, (dir / "show.json").string());
    std::vector<std::string> roots;
    for (SceneObject* o : w.roots()) roots.push_back(o->name);
    EXPECT_EQ(roots, (std::vector<std::string>{"Ground", "Pad"})) << "the base's objects come first";
    EXPECT_FALSE(w.renderSettings().nightSky) << "and so do its settings";
    // A base that is not a readable file is a clear error, never a hang or an abort.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    // One byte over the limit, the smallest size that must be refused. The spaces are not a scene
    // either, so the expected message also shows that the size is checked before the text is
    // parsed.
    write(dir / "big.json", std::string(kMaxFileBytes + 1, ' '));
    struct Case {
        const char* base;
        const char* message;
    };
    // Each base fails in its own way: missing, a folder, a named pipe, a path that runs through a
    // file, and too large. The pipe has no writer, so an ordinary blocking open for reading would
    // wait forever; the loader has to find out what kind of file it is without that.
    for (const Case& c : {
             Case{"stages/missing.json", "stages/missing.json: cannot open (No such file or directory)"},
             Case{"stages", "stages: is a folder, not a file"},
             Case{"pipe.json", "pipe.json: is not a regular file"},
             Case{"show.json/x.json", "show.json/x.json: cannot open (Not a directory)"},
             Case{"big.json", "big.json: larger than 16 MiB"},
         }) {
        // Overwrites the same scene file for each case. The base is pasted in without escaping,
        // which works because these paths contain no quotes or backslashes.
        write(dir / "broken.json", std::string(R"({"base": ")") + c.base + R"(", "objects": []})");
        std::string got;
        try {
            loadSceneFile(w, (dir / "broken.json").string());
        } catch (const LoadError& e) {
            got = e.what();
        }
        // Each expected message begins with the base's relative path, so joining the whole message
        // to the folder gives the full path followed by the reason.
        EXPECT_EQ(got, (dir / c.message).string());
    }
    fs::remove_all(dir);
}
