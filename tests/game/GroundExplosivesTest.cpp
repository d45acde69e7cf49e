// The ground explosives: the firecracker's own countdown with its flame, sparks,
// charred paper and bang; the dynamite that bangs once in the frame its fuse test
// first succeeds; the spinner's spin-up, lift-off, drift and explosion. Effects and
// scorch marks land at the world origin whatever the item's position. The last test
// plays each of the three from the catalogue of the real scene, tap to scorch mark.
#include <nlohmann/json.hpp>
#include <set>

#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "effects/BUG.h"
#include "effects/DYNAMIT.h"
#include "effects/FuseTest.h"
#include "effects/fitil.h"
#include "effects/korsar.h"

namespace {

using Json = nlohmann::json;
using Names = std::set<std::string>;

// Returns a components object, ready for the second argument of node(). The items use looping
// emitters, so one that has gone quiet was stopped and did not simply run out.
Json emitter(bool looping) { return {{"ParticleSystem", {{"looping", looping}, {"emissionRate", 20}}}}; }
// The defaults are spelled out as an empty object and an empty array because a default-constructed
// Json is null, which would write null for components or children.
Json node(const std::string& name, Json components = Json::object(), Json children = Json::array()) {
    return {{"name", name}, {"components", components}, {"children", children}};
}

/// Clones of the item that stayed at the scene root, by template name.
std::vector<eng::SceneObject*> rootsNamed(eng::World& w, const std::string& name) {
    std::vector<eng::SceneObject*> out;
    for (eng::SceneObject* o : w.roots())
        if (o->name == name) out.push_back(o);
    return out;
}

// Accepts 0 to 359 without a fraction, the results of an integer draw range(0, 360) with an
// exclusive top. So 360 itself, -1 and 12.5 all fail.
bool isWholeDegree(float a) { return a == std::floor(a) && a >= 0 && a < 360; }

/// A flat mark at (0, 0.001, 0): `rot` applied to a quad facing -z makes it face up.
void expectScorchMark(eng::SceneObject* mark, const eng::Quat& rot, float size) {
    // A failed ASSERT returns from this helper only, so the calling test carries on after a
    // missing mark.
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->transform().parent(), nullptr);
    EXPECT_TRUE(gt::near(mark->transform().position(), {0, 0.001f, 0}, 1e-6f));
    EXPECT_LT(gt::angleDiff(mark->transform().rotation(), rot), 0.01);
    // Checks the facing by itself, without relying on `rot`: a wrong expected rotation that
    // matched a wrong mark would still fail here. Turning about the quad's own normal leaves this
    // direction unchanged, so it holds for any spin.
    EXPECT_TRUE(gt::near(mark->transform().rotation() * eng::Vec3{0, 0, -1}, {0, 1, 0}));
    EXPECT_EQ(mark->transform().localScale(), (eng::Vec3{size, size, 1}));
}

// Base fixture that supplies the explosion, smoke and scorch mark templates the items refer to, so
// the derived fixtures describe just their own item.
class GroundTest : public gt::GameTest {
protected:
    // Runs before each test body, so these templates exist by the time an item naming
    // "template:boom" or "template:mark" is loaded.
    void SetUp() override {
        for (const char* name : {"boom", "boom2", "bsmoke"})
            eng::loadTemplateText(w, node(name, emitter(false)).dump(), name);
        // Two names are in play: clones are found at the scene root by the node name "Mark", while
        // items refer to the template by the key "mark".
        Json mark = node("Mark", {{"MeshRenderer", {{"mesh", "quad"}}}});
        mark["tag"] = "Exp";
        eng::loadTemplateText(w, mark.dump(), "mark");
    }

    // The counter gives each call its own template name, so one test can spawn many differently
    // configured items in the same world. The position is set after cloning and before the next
    // frame, so start already sees it.
    eng::SceneObject* make(const Json& item, eng::Vec3 at) {
        eng::SceneObject* t = eng::loadTemplateText(w, item.dump(), "item" + std::to_string(++made_));
        eng::SceneObject* o = w.instantiate(*t);
        o->transform().setPosition(at);
        return o;
    }
    static eng::ParticleSystem* ps(eng::SceneObject* o, const std::string& path) {
        return o->transform().find(path)->object().getComponent<eng::ParticleSystem>();
    }

private:
    int made_ = 0;
};

// ---- firecracker ---------------------------------------------------------------------

struct CrackerCfg {
    // The two thresholds are compared with the time left, not the time elapsed. With wait 1 and
    // waitSmoke 0.6 the flame goes out about 0.4 s after lighting.
    float wait = 3, waitSmoke = 3, waitIskr = 3;
    int matId = 0;
    float offset = 0.125f;
    std::vector<std::string> expl{"firecracker", "bang1"};
    float sledSize = 1.4f;
};

// Builds crackers from a CrackerCfg; the JSON keys are the component's own field names, and the
// part paths are relative to the cracker.
class FirecrackerTest : public GroundTest {
protected:
    korsar* spawn(const CrackerCfg& c, eng::Vec3 at = {3, 0.5f, 2}) {
        Json k = {{"boomd", "template:boom"},      {"boom_sled", "template:mark"}, {"Wait", c.wait},
                  {"Wait_smoke", c.waitSmoke},     {"Wait_iskr", c.waitIskr},     {"flame_part", "Top/Flame"},
                  {"smoke_part", "Top/Smoke"},     {"iskr_part", "Top/Sparks"},   {"mat_id", c.matId},
                  {"offset", c.offset},            {"Expl", c.expl},              {"boomSledSize", c.sledSize}};
        // The renderer gets a single material, so mat_id 0 is the one valid index. The clip given
        // here is the hiss, which the bang later replaces.
        Json comps = {{"Pyrotechnics", Json::object()},
                      {"korsar", k},
                      {"AudioSource", {{"clip", "fuse_hiss"}}},
                      {"MeshRenderer", {{"mesh", "cylinder"}, {"material", {{"texture", "stick"}}}}}};
        Json top = node("Top", Json::object(),
                        {node("Flame", emitter(true)), node("Smoke", emitter(true)), node("Sparks", emitter(true))});
        // Top has to stay the first child: the start test reads getChild(0) and expects that child
        // to remain upright.
        return make(node("Cracker", comps, {top, node("Paper")}), at)->getComponent<korsar>();
    }
};

TEST_F(FirecrackerTest, StartTiltsKeepsTheTopUprightAndMakesTheExplosionUnplayed) {
    CrackerCfg c;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        korsar* k = spawn(c);
        // Reseeded after the spawn and right before the frame that runs start, so start's draws
        // are the first ones taken from this seed.
        eng::random().reseed(seed);
        frame();
        // A second generator with the same seed replays the draws. They must be taken in the
        // component's order x, y, z; separate declarators run left to right, which arguments of
        // one call would not guarantee.
        eng::Random d(seed);
        float ax = d.range(-4.0f, 4.0f), ay = d.range(-30.0f, 30.0f), az = d.range(-4.0f, 4.0f);
        EXPECT_EQ(k->anglex, ax);
        EXPECT_EQ(k->angley, ay);
        EXPECT_EQ(k->anglez, az);
        EXPECT_LT(gt::angleDiff(k->transform().rotation(), eng::Quat::euler(ax, ay, az)), 0.01);
        // This is the world rotation: identity under a tilted parent means the child's local
        // rotation cancels the tilt.
        EXPECT_LT(gt::angleDiff(k->transform().getChild(0)->rotation(), eng::Quat::identity()), 0.01);
        EXPECT_EQ(k->audios.get(), k->getComponent<eng::AudioSource>());

        ASSERT_NE(k->boomd2.get(), nullptr);
        eng::Transform& b = k->boomd2->transform();
        EXPECT_EQ(b.parent(), nullptr);
        EXPECT_TRUE(gt::near(b.position(), {0, 0.2f, 0}, 1e-6f)) << "at the world origin, not at the cracker";
        EXPECT_LT(gt::angleDiff(b.rotation(), eng::Quat::identity()), 0.01);
        EXPECT_FALSE(k->boomd2->isPlaying());
        w.destroyImmediate(&k->object());
    }
}

TEST_F(FirecrackerTest, StaysColdUntilLit) {
    korsar* k = spawn({});
    // Two seconds of frames without lighting. Wait must still be exactly 3, so not even one step
    // may be subtracted.
    frames(120);
    EXPECT_EQ(k->Wait, 3);
    EXPECT_FALSE(k->flame);
    EXPECT_FALSE(k->audios->isPlaying());
    EXPECT_FALSE(k->flame_part->isPlaying());
    EXPECT_FALSE(k->boomd2->isPlaying());
    EXPECT_TRUE(rootsNamed(w, "Mark").empty());
}

// Keeps its own countdown beside the component's and derives from it, frame by frame, which parts
// should burn, whether the paper is charred and whether the bang has happened.
TEST_F(FirecrackerTest, CountdownFlameOutCharredPaperSparksOutAndOneBangAtTheOrigin) {
    struct Case {
        const char* name;
        CrackerCfg cfg;
        bool chars;  // the shifted material exists
        double dt = gt::kFrame;
    };
    auto cfg = [](float wait, float smoke, float iskr) {
        CrackerCfg c;
        c.wait = wait, c.waitSmoke = smoke, c.waitIskr = iskr;
        return c;
    };
    // Index 1 with a single material is one past the end: the cracker must still burn and bang,
    // with the texture offset left at zero.
    CrackerCfg beyond = cfg(1, 0.6f, 0.3f);
    beyond.matId = 1;
    CrackerCfg silent = cfg(0.5f, 0.2f, 0.1f);
    silent.expl = {};
    // In the quarter-second case the time left runs 0.75, 0.5, 0.25, 0, all exact in binary. The
    // flame survives 0.75 and stops at 0.5, the sparks survive 0.5 and stop at 0.25, and the bang
    // comes at 0. With the defaults, the first step already takes 3 below both thresholds.
    const Case cases[] = {
        {"defaults: flame and sparks stop in the first burning frame", cfg(3, 3, 3), true},
        {"flame out, then sparks out, then the bang", cfg(1, 0.6f, 0.3f), true},
        {"sparks out before the flame", cfg(1, 0.3f, 0.6f), true},
        {"exact steps: strictly below each threshold, bang at exactly zero", cfg(1, 0.75f, 0.5f), true, 0.25},
        {"thresholds at zero: flame and sparks burn to the bang", cfg(0.5f, 0, 0), true},
        {"a material index past the renderer's one material chars nothing", beyond, false},
        {"no bang clips: a silent bang", silent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korsar* k = spawn(c.cfg);
        // An unlit frame first, so start has tilted the cracker before its rest position and axes
        // are recorded below.
        frame();
        eng::Transform& t = k->transform();
        auto* mr = k->getComponent<eng::MeshRenderer>();
        // Held from before lighting, to show that charring changes a different material and leaves
        // this one as it was.
        eng::MaterialPtr before = mr->material;
        const eng::Vec3 restPos = t.position();
        // The cracker's own down, not the world's: the start tilt makes the two differ slightly,
        // and the sinking follows the tilted axis.
        const eng::Vec3 down = t.rotation() * eng::Vec3{0, -1, 0};
        k->getComponent<Pyrotechnics>()->activ = true;

        float wait = c.cfg.wait;
        int bangs = 0;
        uint64_t voice = 0;
        // At 1/60 s this covers 4 s, longer than the longest wait of 3 s. The frames left over
        // show that the bang, the sinking and the mark do not repeat.
        for (int i = 0; i < 240; ++i) {
            SCOPED_TRACE("burning frame " + std::to_string(i));
            frame(c.dt);
            // Subtracts the clock's float deltaTime just as the component is expected to, so
            // rounding is identical and the comparison below can be exact.
            wait -= w.clock().deltaTime;
            ASSERT_EQ(k->Wait, wait) << "counted down from the first lit frame";
            EXPECT_TRUE(k->flame);
            // Written as a negated "less than" to keep the boundary visible: with the time left
            // equal to the threshold, the part still plays.
            EXPECT_EQ(k->flame_part->isPlaying(), !(wait < c.cfg.waitSmoke));
            EXPECT_EQ(k->iskr_part->isPlaying(), !(wait < c.cfg.waitIskr));
            bool charred = wait < c.cfg.waitSmoke && c.chars;
            EXPECT_EQ(mr->material->textureOffset, (charred ? eng::Vec2{c.cfg.offset, 0} : eng::Vec2{}));
            EXPECT_EQ(before->textureOffset, eng::Vec2{}) << "the shared material never chars";
            bool banged = wait <= 0;
            EXPECT_EQ(k->smoke, banged);
            EXPECT_EQ(k->smoke_part->isPlaying(), !banged);
            if (!banged) {
                EXPECT_FALSE(k->boomd2->isPlaying());
                EXPECT_EQ(t.position(), restPos);
                EXPECT_EQ(k->audios->clip->name, "fuse_hiss");
                EXPECT_TRUE(k->audios->isPlaying()) << "the hiss plays from the first lit frame";
                continue;
            }
            // `bangs` counts the frames from the bang onward, not separate bangs. The first of
            // them makes the one-time checks and records the voice that later frames are compared
            // with.
            if (bangs++ == 0) {
                EXPECT_TRUE(k->boomd2->isPlaying());
                voice = k->audios->voiceId();
                // Until now angley held the start tilt, a fraction between -30 and 30. At the bang
                // it becomes a whole degree, which is also the scorch mark's turn.
                EXPECT_TRUE(isWholeDegree(k->angley)) << k->angley;
                std::vector<eng::SceneObject*> marks = rootsNamed(w, "Mark");
                ASSERT_EQ(marks.size(), 1u);
                expectScorchMark(marks[0], eng::Quat::euler(90, 0, k->angley), c.cfg.sledSize);
                EXPECT_EQ(k->audios->maxDistance, 300);
                // With no clip to play the source must be silent, so the hiss has to end at the
                // bang as well.
                if (c.cfg.expl.empty()) {
                    EXPECT_FALSE(k->audios->isPlaying());
                } else {
                    EXPECT_TRUE(k->audios->isPlaying());
                    EXPECT_TRUE(Names(c.cfg.expl.begin(), c.cfg.expl.end()).count(k->audios->clip->name));
                }
            }
            EXPECT_TRUE(gt::near(t.position(), restPos + down)) << "sunk one unit down its own y axis";
            EXPECT_EQ(k->audios->voiceId(), voice) << "the bang plays once";
            EXPECT_EQ(rootsNamed(w, "Mark").size(), 1u);
        }
        // Without this, a cracker that never went off would skip the bang checks and could still
        // pass.
        EXPECT_GT(bangs, 0);
        // Marks are counted by name across the whole scene root, so one left over would make the
        // next case find two. The explosion is removed before the cracker because it is reached
        // through the cracker's field.
        for (eng::SceneObject* m : rootsNamed(w, "Mark")) w.destroyImmediate(m);
        w.destroyImmediate(&k->boomd2->object());
        w.destroyImmediate(&k->object());
    }
}

TEST_F(FirecrackerTest, CharringLeavesTheTemplateAndOtherCrackersAlone) {
    loadAssetTemplates();
    eng::SceneObject* tmpl = w.findTemplate("firecracker");
    ASSERT_NE(tmpl, nullptr);
    eng::SceneObject* a = w.instantiate(*tmpl);
    eng::SceneObject* b = w.instantiate(*tmpl);
    frame();
    auto mat = [](eng::SceneObject* o) { return o->getComponent<eng::MeshRenderer>()->material; };
    // The template's own material pointer. Comparing pointers, not contents, tells a shared
    // material from an equal copy.
    eng::MaterialPtr shared = mat(tmpl);
    ASSERT_EQ(mat(a), shared) << "clones share the template's material until one changes";
    a->getComponent<Pyrotechnics>()->activ = true;
    // 150 frames are 2.5 s of burning; the assertion on Wait below confirms that this is past the
    // asset's charring threshold, so the test cannot pass on an uncharred cracker.
    frames(150);
    const korsar& k = *a->getComponent<korsar>();
    ASSERT_LT(k.Wait, k.Wait_smoke);
    EXPECT_EQ(mat(a)->textureOffset, (eng::Vec2{k.offset, 0}));
    // The charred material differs in its offset alone here: it still shows the same texture,
    // shifted sideways.
    EXPECT_EQ(mat(a)->texture, shared->texture);
    EXPECT_EQ(mat(b), shared);
    EXPECT_EQ(shared->textureOffset, eng::Vec2{});
}

// ---- dynamite ------------------------------------------------------------------------

class DynamiteTest : public GroundTest {
protected:
    DYNAMIT* spawn(std::vector<std::string> expl = {"dynamite", "bang2"}, eng::Vec3 at = {-4, 0, 3}) {
        Json d = {{"boom_part", "template:boom"},
                  {"boom_part2", "template:boom2"},
                  {"boom_sled", "template:mark"},
                  {"Expl", expl}};
        Json fit = {{"fitil", {{"randomang", 0}}}};
        // Upright is listed first because start is expected to keep child 0 level, while Sound and
        // FIT are looked up by name.
        return make(node("Stick", {{"Pyrotechnics", Json::object()}, {"DYNAMIT", d}},
                         {node("Upright"), node("Sound", {{"AudioSource", Json::object()}}), node("FIT", fit)}),
                    at)
            ->getComponent<DYNAMIT>();
    }
    // Gives tests the fuse, so they can set fit_stop themselves and choose the exact frame of the
    // bang.
    static fitil* fuse(DYNAMIT* d) { return d->transform().find("FIT")->object().getComponent<fitil>(); }
};

TEST_F(DynamiteTest, StartTiltsKeepsTheFirstChildUprightAndMakesBothExplosionsUnplayed) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DYNAMIT* d = spawn();
        eng::random().reseed(seed);
        frame();
        // Replays start's three draws in order. The tilt about x and z stays within 3 degrees
        // here, against 4 for the firecracker.
        eng::Random r(seed);
        float ax = r.range(-3.0f, 3.0f), ay = r.range(-30.0f, 30.0f), az = r.range(-3.0f, 3.0f);
        EXPECT_EQ(d->anglex, ax);
        EXPECT_EQ(d->angley, ay);
        EXPECT_EQ(d->anglez, az);
        EXPECT_LT(gt::angleDiff(d->transform().rotation(), eng::Quat::euler(ax, ay, az)), 0.01);
        EXPECT_LT(gt::angleDiff(d->transform().getChild(0)->rotation(), eng::Quat::identity()), 0.01);
        EXPECT_EQ(d->audio.get(), d->transform().find("Sound")->object().getComponent<eng::AudioSource>());
        // The two explosions share a position but not a rotation: the second is turned -90 degrees
        // about x.
        struct {
            eng::ParticleSystem* clone;
            eng::Quat rot;
        } const clones[] = {{d->boomd2.get(), eng::Quat::identity()}, {d->boomd3.get(), eng::Quat::euler(-90, 0, 0)}};
        for (const auto& c : clones) {
            ASSERT_NE(c.clone, nullptr);
            EXPECT_EQ(c.clone->transform().parent(), nullptr);
            EXPECT_TRUE(gt::near(c.clone->transform().position(), {0, 0.35f, 0}, 1e-6f));
            EXPECT_LT(gt::angleDiff(c.clone->transform().rotation(), c.rot), 0.01);
            EXPECT_FALSE(c.clone->isPlaying());
        }
        w.destroyImmediate(&d->object());
    }
}

TEST_F(DynamiteTest, BangsInTheFrameTheFuseTestFirstSucceedsAndNeverAgain) {
    struct Case {
        const char* name;
        std::vector<std::string> expl;
    };
    const Case cases[] = {{"two bang clips", {"dynamite", "bang2"}}, {"no clips: a silent bang", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DYNAMIT* d = spawn(c.expl);
        // Start and 1.5 s of idling with the fuse unfinished, so the bang below can be put down to
        // fit_stop alone.
        frames(90);
        EXPECT_FALSE(d->boom) << "no bang before the fuse has burnt out";
        EXPECT_FALSE(d->boomd2->isPlaying());
        EXPECT_TRUE(rootsNamed(w, "Mark").empty());

        eng::Transform& t = d->transform();
        const eng::Vec3 restPos = t.position();
        const eng::Vec3 down = t.rotation() * eng::Vec3{0, -1, 0};
        fuse(d)->fit_stop = true;
        const uint64_t seed = 99;
        // Seeded directly before the bang frame, so the replay below begins with the bang's first
        // draw.
        eng::random().reseed(seed);
        frame();
        eng::Random r(seed);
        // The clip choice uses up one draw, but only when there are clips. The value is thrown
        // away; it just moves the generator on so that the two angles below line up. With an empty
        // list the first draw is already angley.
        if (!c.expl.empty()) r.range(0, int(c.expl.size()));
        float angley = float(r.range(0, 360)), turn = float(r.range(0, 360));
        ASSERT_TRUE(d->boom);
        EXPECT_EQ(d->angley, angley);
        EXPECT_TRUE(d->boomd2->isPlaying());
        EXPECT_TRUE(d->boomd3->isPlaying());
        eng::AudioSource* a = d->audio.get();
        EXPECT_EQ(a->minDistance, 20);
        EXPECT_EQ(a->maxDistance, 400);
        EXPECT_EQ(a->isPlaying(), !c.expl.empty());
        if (!c.expl.empty()) {
            EXPECT_TRUE(Names(c.expl.begin(), c.expl.end()).count(a->clip->name));
        }
        std::vector<eng::SceneObject*> marks = rootsNamed(w, "Mark");
        ASSERT_EQ(marks.size(), 1u);
        // The mark is laid flat with angley and then turned again about its own z axis, so both
        // draws show in its final rotation.
        expectScorchMark(marks[0], eng::Quat::euler(90, 0, angley) * eng::Quat::euler(0, 0, turn), 2.5f);
        EXPECT_TRUE(isWholeDegree(angley) && isWholeDegree(turn));
        EXPECT_TRUE(gt::near(t.position(), restPos + down));

        uint64_t voice = a->voiceId();
        // The fuse stays burnt out for two more seconds, so a bang without a once-only guard would
        // add marks, start another voice or sink the stick further.
        frames(120);
        EXPECT_EQ(rootsNamed(w, "Mark").size(), 1u);
        EXPECT_EQ(a->voiceId(), voice);
        EXPECT_TRUE(gt::near(t.position(), restPos + down));
        for (eng::SceneObject* m : marks) w.destroyImmediate(m);
        w.destroyImmediate(&d->boomd2->object());
        w.destroyImmediate(&d->boomd3->object());
        w.destroyImmediate(&d->object());
    }
}

// ---- spinner -------------------------------------------------------------------------

struct SpinnerCfg {
    // speed is the spin in degrees per second about y and grows downwards from here; speed2 is the
    // climb in units per second; posx2 and posz2 are the coordinates the drift is added to.
    float speed = 0, speed2 = 0, posx2 = 0, posz2 = 0;
    // Position matters: the first three are candidates for the spin sound, the fourth is the
    // explosion.
    std::vector<std::string> sounds{"whistle1", "whistle2", "whistle3", "bang1"};
};

class SpinnerTest : public GroundTest {
protected:
    /// A spinner whose fuse burnt out on the template, so it spins from its first frame.
    BUG* spawn(const SpinnerCfg& c, eng::Vec3 at = {3, 0, 2}) {
        Json b = {{"speed", c.speed},       {"speed2", c.speed2},   {"posx2", c.posx2},
                  {"posz2", c.posz2},       {"fire", "Nozzle"},     {"boom", "template:boom"},
                  {"smoke", "template:bsmoke"}, {"bugsound", c.sounds}};
        Json fit = {{"fitil", {{"randomang", 0}, {"fit_stop", true}}}};
        // Seal comes first because ignition removes the first child; with another order the sound,
        // the fuse or the nozzle would be lost instead.
        return make(node("Spinner", {{"Pyrotechnics", Json::object()}, {"BUG", b}},
                         {node("Seal"), node("Sound", {{"AudioSource", Json::object()}}), node("FIT", fit),
                          node("Nozzle", emitter(true))}),
                    at)
            ->getComponent<BUG>();
    }
};

TEST_F(SpinnerTest, StartDrawsWaitTurnAndDriftThenIgnitionSealsOffSparksAndAWhistle) {
    // Collects the whistles over all 30 seeds, so the final comparison shows both that each of the
    // three turns up and that the bang clip is never picked.
    Names seen;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SpinnerCfg c;
        BUG* b = spawn(c);
        eng::random().reseed(seed);
        frame();  // start, then the first spinning frame: the fuse burnt out on the template
        eng::Random r(seed);
        // Start's draws in order: wait, turn, drift x, drift z. Swapping any two would shift the
        // values and fail the exact comparisons.
        float wait = r.range(2.75f, 3.0f), angley = r.range(-60.0f, 60.0f);
        float posx = r.range(-5.0f, 5.0f), posz = r.range(-5.0f, 5.0f);
        float dt = w.clock().deltaTime;
        // One step is already gone, since start and the first spinning frame fall in the same
        // frame.
        EXPECT_EQ(b->wait, wait - dt);
        EXPECT_EQ(b->angley, angley);
        EXPECT_EQ(b->posx, posx);
        EXPECT_EQ(b->posz, posz);
        EXPECT_EQ(b->speed, -100);
        // The drawn heading followed by one step of spin: -100 degrees per second over 1/60 s is
        // about -1.67 degrees.
        EXPECT_LT(gt::angleDiff(b->transform().rotation(), eng::Quat::euler(0, angley, 0) * eng::Quat::euler(0, -100 * dt, 0)),
                  0.01);
        EXPECT_EQ(b->audio.get(), b->transform().find("Sound")->object().getComponent<eng::AudioSource>());
        EXPECT_TRUE(b->start_);
        EXPECT_EQ(b->transform().find("Seal"), nullptr) << "the first child goes at ignition";
        EXPECT_NE(b->transform().find("FIT"), nullptr);
        EXPECT_TRUE(b->fire->isPlaying());
        eng::AudioSource* a = b->audio.get();
        EXPECT_TRUE(a->isPlaying());
        EXPECT_EQ(a->minDistance, 10);
        EXPECT_EQ(a->maxDistance, 200);
        seen.insert(a->clip->name);
        w.destroyImmediate(&b->object());
    }
    EXPECT_EQ(seen, (Names{"whistle1", "whistle2", "whistle3"})) << "the spin sound is one of the first three";
}

// Runs a small model of the flight next to the component and compares the two after each frame
// until the wait runs out, then checks the explosion at the place the model reached.
TEST_F(SpinnerTest, SpinsUpLiftsOffDriftsAndExplodesWhereItIs) {
    struct Case {
        const char* name;
        SpinnerCfg cfg;
        double dt;
        int liftOffFrame;  // first frame with the spin below -4500; 0: never
    };
    auto cfg = [](float speed, float speed2, float posx2, float posz2) {
        SpinnerCfg c;
        c.speed = speed, c.speed2 = speed2, c.posx2 = posx2, c.posz2 = posz2;
        return c;
    };
    // Without a fourth sound there is nothing for the explosion to play, and the whistle must
    // still stop.
    SpinnerCfg shortList = cfg(0, 0, 0, 0);
    shortList.sounds = {"whistle1", "whistle2"};
    // From rest the spin is -4500 after 45 frames, not yet below the limit, and -4600 after 46.
    // From -4400 it takes two frames. A climb of 49.9 takes one more step to 50.175 and then
    // stays. In the long-frame case the wait ends before 46 frames have passed.
    const Case cases[] = {
        {"from rest: lift-off in the 46th spinning frame", cfg(0, 0, 0, 0), 1.0 / 60, 46},
        {"drift measured from the template's start position", cfg(0, 0, 3, -2), 1.0 / 60, 46},
        {"a fast template start lifts off at once", cfg(-4400, 0, 0, 0), 1.0 / 60, 2},
        {"climbing speed stops growing past 50", cfg(-4400, 49.9f, 0, 0), 1.0 / 60, 2},
        {"long frames: explodes on the ground before lift-off", cfg(0, 0, 0, 0), 1.0, 0},
        {"fewer than four sounds: a silent explosion", shortList, 1.0 / 60, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Vec3 at{3, 0, 2};
        BUG* b = spawn(c.cfg, at);
        eng::random().reseed(5);
        eng::Random r(5);
        float wait = r.range(2.75f, 3.0f), angley = r.range(-60.0f, 60.0f);
        float posx = r.range(-5.0f, 5.0f), posz = r.range(-5.0f, 5.0f);
        eng::Transform& t = b->transform();
        float speed = c.cfg.speed, speed2 = c.cfg.speed2;
        // The drift counts from the configured start, not from where the spinner stands. Placed at
        // x = 3 with posx2 = 0, it jumps to nearly x = 0 in the lift-off frame.
        float px = c.cfg.posx2, pz = c.cfg.posz2;
        eng::Vec3 pos = at;
        eng::Quat rot = eng::Quat::euler(0, angley, 0);
        int liftOff = 0, frameNo = 0;
        while (wait > 0) {
            SCOPED_TRACE("spinning frame " + std::to_string(frameNo + 1));
            frame(c.dt);
            ++frameNo;
            float dt = w.clock().deltaTime;
            wait -= dt;
            // The order within a frame matters: spin first, then the lift-off test on the new
            // spin, then the climb speed before it is used. Testing before the update would delay
            // lift-off by a frame. From -5900 the last step lands on -6000 and growth ends there.
            if (speed > -6000) speed -= 100;
            if (speed < -4500) {
                if (liftOff == 0) liftOff = frameNo;
                if (speed2 < 50) speed2 += 0.275f;
                px += posx * dt;
                pz += posz * dt;
                // x and z are set outright from the drift sums, while the height builds on the
                // previous one.
                pos = {px, pos.y + speed2 * dt, pz};
            }
            rot = rot * eng::Quat::euler(0, speed * dt, 0);
            ASSERT_EQ(b->wait, wait);
            ASSERT_EQ(b->speed, speed);
            ASSERT_EQ(b->speed2, speed2);
            // The climb is tested before it is increased, so it may pass 50 by less than one step
            // of 0.275.
            ASSERT_LE(b->speed2, 50 + 0.275f);
            // Skipped in the last frame, when the explosion has already moved the spinner away;
            // the position reached is checked on the effect clones instead.
            if (wait > 0) {
                ASSERT_TRUE(gt::near(t.position(), pos, 1e-3f)) << t.position().x << " " << t.position().y;
                ASSERT_LT(gt::angleDiff(t.rotation(), rot), 0.05);
                ASSERT_FALSE(b->stop);
            }
        }
        EXPECT_EQ(liftOff, c.liftOffFrame);
        // Reaching -6000 from rest takes 60 frames, about one second at 1/60 s and well inside the
        // shortest wait of 2.75 s. The long-frame case ends too early for it.
        if (c.dt < 0.1) {
            EXPECT_EQ(b->speed, -6000) << "the spin stops growing at -6000";
        }

        // The explosion, in the frame `wait` ran out, at the place the flight reached.
        ASSERT_TRUE(b->stop);
        // A fixed spot under the origin, compared exactly, wherever the flight ended; the
        // firecracker and dynamite sink relative to their own position instead.
        EXPECT_EQ(t.position(), (eng::Vec3{0, -1, 0}));
        EXPECT_FALSE(b->fire->isPlaying());
        for (const char* name : {"boom", "bsmoke"}) {
            std::vector<eng::SceneObject*> clones = rootsNamed(w, name);
            ASSERT_EQ(clones.size(), 1u) << name;
            EXPECT_TRUE(gt::near(clones[0]->transform().position(), pos, 1e-3f)) << name;
            EXPECT_LT(gt::angleDiff(clones[0]->transform().rotation(), eng::Quat::identity()), 0.01);
            EXPECT_TRUE(clones[0]->getComponent<eng::ParticleSystem>()->isPlaying());
        }
        eng::AudioSource* a = b->audio.get();
        if (c.cfg.sounds.size() > 3) {
            EXPECT_EQ(a->clip->name, c.cfg.sounds[3]);
            EXPECT_TRUE(a->isPlaying());
        } else {
            EXPECT_FALSE(a->isPlaying());
        }

        frames(60, c.dt);
        EXPECT_EQ(t.position(), (eng::Vec3{0, -1, 0})) << "nothing moves after the explosion";
        EXPECT_EQ(rootsNamed(w, "boom").size(), 1u);
        // The next case expects exactly one clone of each name at the root, so these must go
        // first.
        for (const char* name : {"boom", "bsmoke"})
            for (eng::SceneObject* o : rootsNamed(w, name)) w.destroyImmediate(o);
        w.destroyImmediate(&b->object());
    }
}

// ---- the three from the catalogue of the real scene ----------------------------------

TEST(GroundScene, EachIsPickedTappedAndPlaysItsWholeShow) {
    // Declared outside the loop and before any World, because registration has to come before the
    // first load. A plain TEST has no fixture to do it.
    gt::Registered registered;
    struct Case {
        int id;
        const char* name;
    };
    for (const Case& c : {Case{8, "Firecracker"}, Case{9, "Dynamite"}, Case{10, "Spinner"}}) {
        SCOPED_TRACE(c.name);
        // A new world for each item, so tagged objects from one show cannot enter the counts of
        // the next.
        eng::World w;
        w.input().setScreenSize(1280, 720);
        eng::random().reseed(7);
        eng::loadSceneFile(w, gt::kAssets + "/stage.json");
        gt::frame(w);
        ASSERT_NE(PyrotechnicsController::Instance(), nullptr);
        PyrotechnicsController::Instance()->SelectAndSpawnPref(c.id);
        // Half a second for the picked item to appear before it is searched for by name.
        for (int i = 0; i < 30; ++i) gt::frame(w);
        eng::SceneObject* o = w.find(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->transform().position(), (eng::Vec3{0, 0, 0}));
        // Taken before the tap, so explosions cloned early are already in this count and the
        // checks at the end see just what the show added.
        std::vector<eng::SceneObject*> before = w.findAllWithTag("Exp");
        // The flash lights of the explosions: dark from their early cloning until the bang.
        auto brightestFlash = [&w] {
            float most = 0;
            for (eng::SceneObject* e : w.findAllWithTag("Exp"))
                for (eng::Light* l : e->getComponentsInChildren<eng::Light>(true)) most = std::max(most, l->intensity);
            return most;
        };
        EXPECT_EQ(brightestFlash(), 0);

        // Opened right before the tap, so messages from loading and spawning are not counted.
        eng::LogCapture logs;
        gt::tap(w, *o);
        EXPECT_TRUE(o->getComponent<Pyrotechnics>()->activ) << "the tap reaches this item, not the rocket beside it";
        EXPECT_EQ(logs.count("点火"), 1);
        bool lifted = false;
        float flash = 0;
        // Fifteen seconds at 60 frames per second, to take in fuse, flight and bang in one run.
        for (int i = 0; i < 15 * 60; ++i) {
            gt::frame(w);
            if (auto* b = o->getComponent<BUG>(); b && !b->stop && o->transform().position().y > 1) lifted = true;
            // A running maximum, so a flash that has faded by the end still counts, and one that
            // came too early keeps failing the check below.
            flash = std::max(flash, brightestFlash());
            auto* k = o->getComponent<korsar>();
            auto* d = o->getComponent<DYNAMIT>();
            // Neither condition applies to the spinner, whose flash is judged only after the loop.
            if ((k && !k->smoke) || (d && !d->boom)) {
                ASSERT_EQ(flash, 0) << "frame " << i;
            }
        }
        EXPECT_GT(flash, 1) << "the bang lights the scene";
        // Each of these three blocks applies to the item that carries its component. Cracker and
        // dynamite add one tagged object, the mark, as their explosions were cloned before the
        // tap; the spinner clones both of its effects at the explosion and adds two.
        if (auto* k = o->getComponent<korsar>()) {
            EXPECT_TRUE(k->smoke);
            EXPECT_EQ(w.findAllWithTag("Exp").size(), before.size() + 1) << "the scorch mark joins the explosion";
        }
        if (auto* d = o->getComponent<DYNAMIT>()) {
            EXPECT_TRUE(d->boom);
            EXPECT_EQ(w.findAllWithTag("Exp").size(), before.size() + 1);
        }
        if (auto* b = o->getComponent<BUG>()) {
            EXPECT_TRUE(lifted);
            EXPECT_TRUE(b->stop);
            EXPECT_EQ(o->transform().position(), (eng::Vec3{0, -1, 0}));
            EXPECT_EQ(w.findAllWithTag("Exp").size(), before.size() + 2) << "burst and smoke";
        }
        EXPECT_LT(o->transform().position().y, -0.9f) << "the spent item is out of sight below the ground";

        // Taking the spent item away sweeps its explosion and scorch mark with it.
        w.destroy(o);
        // One frame is run after the destroy call before the tagged objects are looked for; the
        // result must be empty, not merely back to the earlier count.
        gt::frame(w);
        EXPECT_TRUE(w.findAllWithTag("Exp").empty());
    }
}

}  // namespace
