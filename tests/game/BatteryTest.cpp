// The battery cake and its shells: the turn and shot source at start, the wait for
// the fuse, the serpentine grid, the burst index cycle with the finale row, the
// pauses with and without `End`, the shell's flight, burst, sounds and second
// report, and the four catalogue cakes played through the real scene.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "GameTestUtil.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "effects/bs.h"
#include "effects/fitil.h"
#include "effects/snarad.h"
#include "engine/audio/AudioSystem.h"

namespace {

using Json = nlohmann::json;
using Names = std::set<std::string>;

// Fires cakes built from JSON templates and checks what the shots leave under the cake: muzzles,
// shells, smoke and bursts. ShellCfg and CakeCfg hold the settings, spawn() turns them into
// templates and an instance whose fuse is already out, and the tests step frames and read the
// cake's children in the order they were made. The default shells burst where they were fired and
// stay for 1000 s, so a whole salvo can still be counted after it ends. The last two tests play
// the catalogue cakes in the real stage instead.
struct ShellCfg {
    float angleMin = -10, angleMax = 10;
    float speedMin = 20, speedMax = 24;
    float lifeMin = 0, lifeMax = 0;  // bursts at once: shells stay at their tube mouths
    float waitDestr = 1000, waitShell = 1.25f;
};

// x and z are the highest tube and row index, not counts: 4 and 4 give 5 x 5 = 25 shots, and -1
// gives none. The wait range is the pause after a shot and the end range the pause after a row,
// until the end flag gives the end range to the last row's shots.
struct CakeCfg {
    int x = 4, z = 4;
    float step = 0.3f, startX = 0.6f, startZ = -0.6f, y = 0.5f;
    float waitMin = 0.05f, waitMax = 0.05f, endMin = 0.1f, endMax = 0.1f;
    bool random = false, end = false, endPart = false;
    std::vector<std::string> zaradi{"burst0", "burst1", "burst2", "burst3"};
    std::vector<std::string> zaradSound{"bang1", "bang2"}, treskSound{"crackle"}, shellkSound{"report"};
    ShellCfg shell;
};

// Holds the shared templates and the helpers that read a cake's children. Clones are recognised by
// object name, so the names given here must stay apart: Muzzle, BSmoke, Shell, and the prefixes
// Burst and Tagged, which bursts() collects.
class BatteryTest : public gt::GameTest {
protected:
    void SetUp() override {
        eng::loadTemplateText(w, R"({"name": "Muzzle", "components": {"ParticleSystem": {"looping": false}}})",
                              "muzzle");
        eng::loadTemplateText(
            w, R"({"name": "BSmoke", "tag": "Exp", "components": {"ParticleSystem": {"looping": false}}})", "bsmoke");
        const char* tags[] = {"Exp", "Tresk", "Shell", "Untagged"};
        for (int i = 0; i < 4; ++i) burstTemplate("burst" + std::to_string(i), "Burst" + std::to_string(i), "Exp");
        for (const char* t : tags) burstTemplate(std::string("tagged_") + t, std::string("Tagged") + t, t);
    }

    // The stem is what a "template:" reference uses and the name is what the clone carries, so
    // burst0 in a cake's list shows up as a child called Burst0.
    void burstTemplate(const std::string& stem, const std::string& name, const std::string& tag) {
        Json b = {{"name", name}, {"tag", tag}, {"components", {{"ParticleSystem", {{"looping", false}}}}}};
        eng::loadTemplateText(w, b.dump(), stem);
    }

    /// A cake whose fuse burnt out on the template, so its salvo starts in its first frame.
    bs* spawn(const CakeCfg& c) {
        const ShellCfg& s = c.shell;
        // Each call loads its shell and cake under a new number, so cakes with different settings
        // in one test do not share a template.
        std::string tag = std::to_string(++made_);
        Json shell = {{"name", "Shell"},
                      {"components",
                       {{"snarad",
                         {{"smoke", "template:bsmoke"},
                          {"AngleMin", s.angleMin},
                          {"AngleMax", s.angleMax},
                          {"SpeedMin", s.speedMin},
                          {"SpeedMax", s.speedMax},
                          {"LifeTimeMin", s.lifeMin},
                          {"LifeTimeMax", s.lifeMax},
                          {"waitDestr", s.waitDestr},
                          {"waitShell", s.waitShell}}},
                        {"ParticleSystem", {{"looping", true}, {"emissionRate", 20}}},
                        {"AudioSource", Json::object()}}}};
        // The shell is loaded before the cake because the cake's JSON refers to it by this stem.
        eng::loadTemplateText(w, shell.dump(), "shell" + tag);
        Json zaradi = Json::array();
        for (auto& n : c.zaradi) zaradi.push_back("template:" + n);
        Json b = {{"zalp", "template:muzzle"},
                  {"snarad", "template:shell" + tag},
                  {"z_size", c.z},
                  {"x_size", c.x},
                  {"y", c.y},
                  {"step", c.step},
                  {"start_x", c.startX},
                  {"start_z", c.startZ},
                  {"WaitMin", c.waitMin},
                  {"WaitMax", c.waitMax},
                  {"RandomZalp", c.random},
                  {"End", c.end},
                  {"EndPart", c.endPart},
                  {"EndMin", c.endMin},
                  {"EndMax", c.endMax},
                  {"Zaradi", zaradi},
                  {"ShotSound", {"tube_shot"}},
                  {"ZaradSound", c.zaradSound},
                  {"TreskSound", c.treskSound},
                  {"ShellkSound", c.shellkSound}};
        // The order of the children matters: the cake takes its shot sound from its second child,
        // so Sound has to stay at index 1. The FIT child starts with fit_stop set, which is what
        // lets the salvo begin without lighting anything.
        Json item = {{"name", "Cake"},
                     {"components", {{"Pyrotechnics", Json::object()}, {"bs", b}}},
                     {"children",
                      {{{"name", "Tubes"}},
                       {{"name", "Sound"}, {"components", {{"AudioSource", Json::object()}}}},
                       {{"name", "FIT"}, {"components", {{"fitil", {{"fit_stop", true}, {"randomang", 0}}}}}}}}};
        eng::SceneObject* t = eng::loadTemplateText(w, item.dump(), "cake" + tag);
        eng::SceneObject* o = w.instantiate(*t);
        // A place away from the origin keeps local and world positions apart, so a check that
        // mixes them up fails.
        o->transform().setPosition({2, 0, 1});
        return o->getComponent<bs>();
    }

    // Matches the whole name and keeps child order, so entry k belongs to shot k as long as none
    // of the earlier ones has been destroyed.
    static std::vector<eng::SceneObject*> childrenNamed(const bs* b, const std::string& name) {
        std::vector<eng::SceneObject*> out;
        for (int i = 0; i < b->transform().childCount(); ++i)
            if (eng::SceneObject& o = b->transform().getChild(i)->object(); o.name == name) out.push_back(&o);
        return out;
    }
    static std::vector<snarad*> shells(const bs* b) {
        std::vector<snarad*> out;
        for (eng::SceneObject* o : childrenNamed(b, "Shell")) out.push_back(o->getComponent<snarad>());
        return out;
    }
    /// The burst clones under the cake, in the order they were made.
    static std::vector<std::string> bursts(const bs* b) {
        std::vector<std::string> out;
        for (int i = 0; i < b->transform().childCount(); ++i) {
            const std::string& n = b->transform().getChild(i)->object().name;
            // rfind with position 0 can match at the start alone, which makes it a prefix test.
            if (n.rfind("Burst", 0) == 0 || n.rfind("Tagged", 0) == 0) out.push_back(n);
        }
        return out;
    }
    // Reads the index from the shells themselves, so it covers just those still alive; the default
    // waitDestr of 1000 keeps a full salvo in reach.
    static std::vector<int> indices(const bs* b) {
        std::vector<int> out;
        for (snarad* s : shells(b)) out.push_back(s->zaradcount);
        return out;
    }
    /// Enough frames for the whole salvo with the fixed pauses of `c`.
    void runSalvo(const CakeCfg& c) {
        // An upper bound, not the exact length: every shot is given the longer of the two pauses,
        // since the end range can replace the shot pause in the last row. The default cake gets 25
        // * 0.1 + 5 * 0.1 = 3 s, or 180 frames, plus 30 spare, while its real pauses add up to
        // 1.75 s. The clamps at 0 keep an index of -1 from giving a negative time.
        double t = std::max(0, c.x + 1) * std::max(0, c.z + 1) * double(std::max(c.waitMax, c.endMax)) +
                   std::max(0, c.z + 1) * double(c.endMax);
        frames(int(t * 60) + 30);
    }

private:
    int made_ = 0;
};

TEST_F(BatteryTest, StartTurnsTheCakeAboutYAndTakesTheSoundOfItsSecondChild) {
    loadAssetTemplates();
    eng::SceneObject* tmpl = w.findTemplate("battery_25");
    ASSERT_NE(tmpl, nullptr);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::SceneObject* o = w.instantiate(*tmpl);
        // Reseeding comes after the instance is made and before the frame that starts it, so the
        // start's own draw is the first from this seed and the second generator below can repeat
        // it.
        eng::random().reseed(seed);
        frame();
        auto* b = o->getComponent<bs>();
        // The cake's start runs before its fuse's, so it takes the first draw.
        eng::Random d(seed);
        EXPECT_EQ(b->angley, d.range(-30.0f, 30.0f));
        EXPECT_LT(gt::angleDiff(o->transform().rotation(), eng::Quat::euler(0, b->angley, 0)), 0.01f);
        EXPECT_EQ(b->shot_audio.get(), o->transform().getChild(1)->object().getComponent<eng::AudioSource>());
        EXPECT_FALSE(b->start_);
        EXPECT_TRUE(childrenNamed(b, "BatteryShell").empty());
        w.destroyImmediate(o);
    }
}

TEST_F(BatteryTest, FiresInTheFrameItsFuseIsSeenBurntOutAndNeverTwice) {
    loadAssetTemplates();
    eng::SceneObject* o = w.instantiate(*w.findTemplate("battery_25"));
    auto* b = o->getComponent<bs>();
    auto* fuse = o->transform().find("FIT")->object().getComponent<fitil>();
    // Five seconds without activ set: time alone must not light the fuse.
    frames(300);
    EXPECT_FALSE(b->start_) << "cold until lit";
    EXPECT_TRUE(childrenNamed(b, "BatteryMuzzle").empty());

    o->getComponent<Pyrotechnics>()->activ = true;
    int burntAt = -1, firstShotAt = -1;
    // The loop ends at the first shot, so the checks after it see the cake in that very frame,
    // with a single shell out and its shot sound playing. Eight seconds is the limit for a fuse
    // that never burns through.
    for (int i = 0; i < 60 * 8 && firstShotAt < 0; ++i) {
        frame();
        if (fuse->fit_stop && burntAt < 0) burntAt = i;
        if (!childrenNamed(b, "BatteryMuzzle").empty()) firstShotAt = i;
    }
    ASSERT_GE(burntAt, 0);
    // The cake updates before its fuse child, so it may see the hand-over a frame late.
    EXPECT_GE(firstShotAt, burntAt);
    EXPECT_LE(firstShotAt - burntAt, 1) << "the first shot follows the hand-over at once";
    EXPECT_TRUE(b->start_);
    EXPECT_EQ(childrenNamed(b, "BatteryShell").size(), 1u);
    eng::AudioSource* a = b->shot_audio.get();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->clip->name, "tube_shot");
    EXPECT_EQ(a->spatialBlend, 0.75f);
    EXPECT_EQ(a->minDistance, 20);
    EXPECT_EQ(a->maxDistance, 250);

    frames(60 * 30);
    // Muzzle and burst clones stay under the cake while shells are destroyed, so the first two
    // still give the full number of shots after the show and the shells must be down to none.
    EXPECT_EQ(childrenNamed(b, "BatteryMuzzle").size(), 25u);
    EXPECT_EQ(bursts(b).size(), 25u) << "every shell burst";
    EXPECT_TRUE(childrenNamed(b, "BatteryShell").empty()) << "and went";
    frames(60 * 10);
    EXPECT_EQ(childrenNamed(b, "BatteryMuzzle").size(), 25u) << "a cake fires once";
}

TEST_F(BatteryTest, FiresEveryTubeOnceInSerpentineRows) {
    struct Case {
        const char* name;
        int x, z;
        float step, startX, startZ;
    };
    // The last three cases are the edges: one tube, no rows at all, and rows whose tube loop never
    // runs. For the last two the list of expected shots is empty, yet three rows without tubes
    // still flip start_x.
    const Case cases[] = {
        {"the default 5 x 5 grid", 4, 4, 0.3f, 0.6f, -0.6f},
        {"3 tubes by 2 rows, wider apart", 2, 1, 0.5f, 0.5f, -0.25f},
        {"4 tubes by 3 rows: start_x ends flipped", 3, 2, 0.3f, 0.45f, -0.3f},
        {"a single tube", 0, 0, 0.3f, 0.6f, -0.6f},
        {"no rows", 4, -1, 0.3f, 0.6f, -0.6f},
        {"rows without tubes", -1, 2, 0.3f, 0.6f, -0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CakeCfg cfg;
        cfg.x = c.x, cfg.z = c.z, cfg.step = c.step, cfg.startX = c.startX, cfg.startZ = c.startZ;
        bs* b = spawn(cfg);
        runSalvo(cfg);

        std::vector<eng::Vec3> want;
        for (int j = 0; j <= c.z; ++j) {
            // Even rows run from -startX upwards and odd rows from +startX downwards. On the
            // default grid row 0 fires at x = -0.6, -0.3, 0, 0.3, 0.6 with z = -0.6, and row 1 at
            // 0.6 down to -0.6 with z = -0.3.
            float sx = j % 2 == 0 ? -c.startX : c.startX;
            float dir = j % 2 == 0 ? c.step : -c.step;
            for (int i = 0; i <= c.x; ++i) want.push_back({sx + dir * float(i), cfg.y, c.startZ + c.step * float(j)});
        }
        auto muzzles = childrenNamed(b, "Muzzle");
        auto sh = shells(b);
        ASSERT_EQ(muzzles.size(), want.size());
        ASSERT_EQ(sh.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            // Local positions are compared because the cake has a random turn about y and stands
            // away from the origin. The shells can be held to the same points since their flight
            // time of 0 bursts them before they move.
            EXPECT_TRUE(gt::near(muzzles[k]->transform().localPosition(), want[k])) << "shot " << k;
            EXPECT_TRUE(gt::near(sh[k]->transform().localPosition(), want[k])) << "shot " << k;
            EXPECT_TRUE(muzzles[k]->getComponent<eng::ParticleSystem>()->isPlaying());
        }
        int rows = std::max(0, c.z + 1);
        // Each row changes the sign, so an odd number of rows leaves it negative and an even
        // number, or none, gives the first value back: three rows from 0.45 end at -0.45, two from
        // 0.5 end at 0.5.
        EXPECT_EQ(b->start_x, rows % 2 == 1 ? -c.startX : c.startX) << "the cake keeps each row's flip";
        w.destroyImmediate(&b->object());
    }
}

TEST_F(BatteryTest, BurstIndicesCycleAndKeepTheLastEntryForTheFinaleRow) {
    struct Case {
        const char* name;
        int n, x, z;
        bool endPart;
        std::vector<int> want;
    };
    // The cycle has n - 1 entries, so shot k takes k % (n - 1), counted over the whole salvo and
    // not per row. With five entries and rows of two, the shots take 0, 1, then 2, 3, and the
    // finale row takes 4 twice. Without a finale row the last entry is never used.
    const Case cases[] = {
        {"cycle over all but the last", 4, 2, 2, false, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
        {"finale row takes the last", 4, 2, 2, true, {0, 1, 2, 0, 1, 2, 3, 3, 3}},
        {"the cycle runs on across rows", 5, 1, 2, true, {0, 1, 2, 3, 4, 4}},
        {"two entries: always the first", 2, 2, 2, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"two entries with a finale row", 2, 2, 2, true, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
        {"a single row is the finale row", 3, 3, 0, true, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CakeCfg cfg;
        cfg.x = c.x, cfg.z = c.z, cfg.endPart = c.endPart;
        cfg.zaradi.clear();
        // There are four burst templates, so a fifth entry would repeat burst0 and the finale
        // could not be told from the first shot by name; the next line swaps in another one.
        for (int k = 0; k < c.n; ++k) cfg.zaradi.push_back("burst" + std::to_string(k % 4));
        if (c.n == 5) cfg.zaradi.back() = "tagged_Untagged";  // a distinct last entry
        bs* b = spawn(cfg);
        runSalvo(cfg);
        EXPECT_EQ(indices(b), c.want) << "each shell keeps the index of its own shot";
        std::vector<std::string> names;
        for (int k : c.want) names.push_back(w.findTemplate(cfg.zaradi[size_t(k)])->name);
        // The indices show what each shell was given; the names show that the shell then made that
        // very burst, in shot order.
        EXPECT_EQ(bursts(b), names);
        w.destroyImmediate(&b->object());
    }
}

TEST_F(BatteryTest, RandomBurstsNeverDrawTheLastEntry) {
    for (bool endPart : {false, true}) {
        SCOPED_TRACE(endPart ? "with a finale row" : "without");
        std::set<int> seen;
        // A single salvo might miss an entry by chance, so the draws of six seeds are gathered
        // before asking that each of the three has come up.
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            eng::random().reseed(seed);
            CakeCfg cfg;
            cfg.random = true, cfg.endPart = endPart;
            bs* b = spawn(cfg);
            runSalvo(cfg);
            std::vector<int> got = indices(b);
            ASSERT_EQ(got.size(), 25u);
            for (size_t k = 0; k < got.size(); ++k) {
                // The grid is 5 x 5, so shots 20 to 24 form the last row, which must take the last
                // entry even when the other draws are random.
                bool finale = endPart && k >= 20;
                if (finale)
                    EXPECT_EQ(got[k], 3) << "shot " << k;
                else
                    EXPECT_LT(got[k], 3) << "shot " << k;
                if (!finale) seen.insert(got[k]);
            }
            w.destroyImmediate(&b->object());
        }
        EXPECT_EQ(seen, (std::set<int>{0, 1, 2})) << "every other entry is drawn";
    }
}

TEST_F(BatteryTest, PausesAfterEachShotAndAfterEachRowUnlessEnd) {
    // 1/16 s and the pauses used here are exact in binary, so the pauses add up without rounding
    // and the frame counts can be compared exactly.
    const double dt = 1.0 / 16;  // pauses of whole frames
    struct Case {
        const char* name;
        int x, z;
        bool end;
        std::vector<int> gaps;  // frames between successive shots
        int rowsDoneAfter;      // frames from the first shot until the routine has left its last row
    };
    // In the first case three shots of 4 frames and a row pause of 8 make 20 frames a row, 40 for
    // two rows, and the gap between rows is 4 + 8 = 12. Under End the first row takes 3 * 4 = 12
    // frames with no row pause and the last 3 * 2 = 6, which gives 18.
    const Case cases[] = {
        // shot pause 0.25 s = 4 frames; row pause 0.5 s = 8 frames
        {"row pauses", 2, 1, false, {4, 4, 12, 4, 4}, 40},
        // the last row's shots pause 0.125 s; rows follow at once
        {"End", 2, 1, true, {4, 4, 4, 2, 2}, 18},
        {"End on a single row", 2, 0, true, {2, 2}, 6},
        {"rows without tubes still pause", -1, 2, false, {}, 24},
        {"rows without tubes under End", -1, 2, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CakeCfg cfg;
        cfg.x = c.x, cfg.z = c.z, cfg.end = c.end;
        cfg.waitMin = cfg.waitMax = 0.25f;
        cfg.endMin = cfg.endMax = c.end ? 0.125f : 0.5f;
        bs* b = spawn(cfg);
        std::vector<int> shotFrames;
        int doneAt = -1;
        size_t seen = 0;
        for (int f = 0; f < 200; ++f) {
            frame(dt);
            size_t n = childrenNamed(b, "Muzzle").size();
            // Records the frame once for each new muzzle, so two shots in the same frame would
            // show up as a gap of 0.
            for (; seen < n; ++seen) shotFrames.push_back(f);
            // j passes the last row index when the row loop is done, including the last row's
            // pauses. Counting from frame 0 equals counting from the first shot, because a spawned
            // cake fires in its first frame.
            if (doneAt < 0 && b->j > c.z) doneAt = f;
        }
        std::vector<int> gaps;
        for (size_t k = 1; k < shotFrames.size(); ++k) gaps.push_back(shotFrames[k] - shotFrames[k - 1]);
        EXPECT_EQ(gaps, c.gaps);
        EXPECT_EQ(doneAt, c.rowsDoneAfter) << "counted from the first frame";
        if (c.end) {
            // The cake's own WaitMin and WaitMax are overwritten, so after the salvo they no
            // longer hold the values it was built with.
            EXPECT_EQ(b->WaitMin, 0.125f) << "the last row took the End range into the cake";
            EXPECT_EQ(b->WaitMax, 0.125f);
        }
        w.destroyImmediate(&b->object());
    }
}

TEST_F(BatteryTest, ShellClimbsAlongItsTiltedUpAxisSlowingTenPerSecondSquared) {
    for (double dt : {1.0 / 60, 1.0 / 30}) {
        SCOPED_TRACE("dt " + std::to_string(dt));
        CakeCfg cfg;
        cfg.x = 0, cfg.z = 0;
        // A flight time of at least 50 s against a removal after 3 s keeps the shell climbing for
        // as long as it exists, so no burst cuts the measurement short.
        cfg.shell.lifeMin = 50, cfg.shell.lifeMax = 60;
        cfg.shell.waitDestr = 3;
        bs* b = spawn(cfg);
        frame(dt);  // the shot
        frame(dt);  // the shell's start and its first flight frame
        ASSERT_EQ(shells(b).size(), 1u);
        snarad* s = shells(b)[0];
        eng::Transform& t = s->transform();
        EXPECT_EQ(s->zaradcount, 0);
        // The start and the first flight frame happen in the same step, so one frame has already
        // been taken from the drawn values: dt from the flight time and 10 * dt from the speed.
        EXPECT_GE(s->LifeTime, 50 - float(dt));
        EXPECT_LE(s->LifeTime, 60);
        EXPECT_GE(s->Speed, 20 - 10 * float(dt) - 1e-4f);
        EXPECT_LE(s->Speed, 24);
        eng::Vec3 e = t.localEulerAngles();
        // Euler angles may come back as 0 to 360, so a tilt of -10 reads as 350 and has to be
        // mapped back before it is compared.
        auto signedDeg = [](float a) { return a > 180 ? a - 360 : a; };
        EXPECT_NEAR(signedDeg(e.y), 0, 1e-3f) << "no turn about y";
        EXPECT_LE(std::fabs(signedDeg(e.x)), 10 + 1e-3f);
        EXPECT_LE(std::fabs(signedDeg(e.z)), 10 + 1e-3f);
        eng::Vec3 up = t.up();
        // The raw pointer and the transform reference are dead once the shell is destroyed. The
        // Ref turns null then, which is why it is tested again after the frame and before anything
        // is read through them.
        eng::Ref<snarad> ref(s);
        int frames = 0;
        while (ref.get()) {
            eng::Vec3 p0 = t.position();
            float v0 = s->Speed, life0 = s->LifeTime;
            frame(dt);
            ++frames;
            if (!ref.get()) break;
            // The speed drops first and the move uses the new value: from 20 at 1/60 s it falls to
            // about 19.83, and the shell climbs about 0.331 in that frame. Moving by the old speed
            // would go further each frame.
            float v1 = v0 - 10 * float(dt);
            ASSERT_NEAR(s->Speed, v1, 1e-4f);
            ASSERT_NEAR(s->LifeTime, life0 - float(dt), 1e-4f);
            ASSERT_TRUE(gt::near(t.position(), p0 + up * (v1 * float(dt)), 1e-3f)) << "frame " << frames;
        }
        // One frame of slack covers the frame in which the shell started, which ran before this
        // count began.
        EXPECT_NEAR(frames * dt, 3.0, dt + 1e-6) << "gone waitDestr after its start";
        EXPECT_TRUE(bursts(b).empty()) << "went before its flight time ran out: never burst";
        w.destroyImmediate(&b->object());
    }
}

TEST_F(BatteryTest, ShellBurstsInTheFrameItsFlightTimeRunsOut) {
    const double dt = 0.125;
    CakeCfg cfg;
    cfg.x = 0, cfg.z = 0;
    cfg.zaradi = {"burst2", "burst3"};
    // 0.5 s is four flight frames of 0.125 s. The first frame fires the shot, the next three bring
    // the time down to 0.125, and the fifth brings it to 0 and bursts the shell.
    cfg.shell.lifeMin = cfg.shell.lifeMax = 0.5f;
    cfg.shell.speedMin = cfg.shell.speedMax = 20;
    bs* b = spawn(cfg);
    frame(dt);  // the shot
    snarad* s = shells(b).at(0);
    for (int i = 0; i < 3; ++i) {
        frame(dt);
        EXPECT_FALSE(s->boom);
        EXPECT_TRUE(bursts(b).empty());
    }
    eng::Vec3 p0 = s->transform().position();
    eng::Vec3 up = s->transform().up();
    frame(dt);
    ASSERT_TRUE(s->boom);
    EXPECT_LE(s->LifeTime, 0);
    // Speed is read after the frame, so it is the value this last move used: 20 - 4 * 1.25 = 15, a
    // step of 1.875 along the axis saved before it.
    eng::Vec3 at = p0 + up * (s->Speed * float(dt));
    EXPECT_TRUE(gt::near(s->transform().position(), at, 1e-4f)) << "after this frame's move";

    auto burst = childrenNamed(b, "Burst2");
    auto smoke = childrenNamed(b, "BSmoke");
    ASSERT_EQ(burst.size(), 1u);
    ASSERT_EQ(smoke.size(), 1u);
    for (eng::SceneObject* o : {burst[0], smoke[0]}) {
        EXPECT_TRUE(gt::near(o->transform().position(), at, 1e-4f)) << o->name;
        // The effects stand upright in the world although they hang under a turned cake and come
        // from a tilted shell, so their world rotation has to be set and not inherited.
        EXPECT_LT(gt::angleDiff(o->transform().rotation(), eng::Quat::identity()), 0.01f) << o->name;
        EXPECT_TRUE(o->getComponent<eng::ParticleSystem>()->isPlaying()) << o->name;
    }
    EXPECT_FALSE(s->getComponent<eng::ParticleSystem>()->isPlaying()) << "the trail stops";
    eng::AudioSource* a = s->audio.get();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(Names({"bang1", "bang2"}).count(a->clip->name)) << a->clip->name;

    // Burst once: nothing moves, draws or bursts again.
    eng::Vec3 p = s->transform().position();
    float speed = s->Speed;
    frames(60, dt / 4);
    // The shell stays in place after its burst, because its audio source still has to play; the
    // exact comparison shows that no flight frame runs any more.
    EXPECT_EQ(s->transform().position(), p);
    EXPECT_EQ(s->Speed, speed);
    EXPECT_EQ(bursts(b).size(), 1u);
}

TEST_F(BatteryTest, AFlightTimeAtOrBelowZeroBurstsInTheFirstFrameWithoutMoving) {
    // Zero itself, a range that reaches zero from below, and a range wholly below it: the test for
    // the end of the flight has to take in zero and negative times alike.
    for (auto [lo, hi] : {std::pair{0.0f, 0.0f}, {-1.0f, 0.0f}, {-2.0f, -1.0f}}) {
        SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
        CakeCfg cfg;
        cfg.x = 0, cfg.z = 0;
        cfg.shell.lifeMin = lo, cfg.shell.lifeMax = hi;
        bs* b = spawn(cfg);
        frame();
        frame();
        snarad* s = shells(b).at(0);
        EXPECT_TRUE(s->boom);
        // The tube mouth of the first shot is at -startX, since an even row starts on the negative
        // side. A single flight frame at a speed near 20 would lift the shell by about a third of
        // a unit and fail this.
        EXPECT_TRUE(gt::near(s->transform().localPosition(), {cfg.startX * -1, cfg.y, cfg.startZ}));
        EXPECT_TRUE(s->Speed >= 20 && s->Speed <= 24) << "no flight frame: " << s->Speed;
        EXPECT_EQ(bursts(b).size(), 1u);
        w.destroyImmediate(&b->object());
    }
}

TEST_F(BatteryTest, BurstSoundAndSecondReportFollowTheBurstTag) {
    struct Case {
        const char* tag;
        Names burstSounds;
        bool report;
    };
    // The tag on the burst template decides the sound: Tresk takes the crackle list instead of the
    // bangs, and Shell takes a bang and adds the report later. Other tags, the untagged one
    // included, fall back to a bang alone.
    const Case cases[] = {
        {"Exp", {"bang1", "bang2"}, false},
        {"Untagged", {"bang1", "bang2"}, false},
        {"Tresk", {"crackle"}, false},
        {"Shell", {"bang1", "bang2"}, true},
    };
    const double dt = 0.125;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Names seen;
        // The bang is drawn at random from two clips, so several seeds are needed before the set
        // of clips heard can be compared with the full list.
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            eng::random().reseed(seed);
            CakeCfg cfg;
            cfg.x = 0, cfg.z = 0;
            // The second entry is filler: the cycle leaves out the last one, so the burst under
            // test has to come first in a list of at least two.
            cfg.zaradi = {std::string("tagged_") + c.tag, "burst0"};
            cfg.shell.lifeMin = cfg.shell.lifeMax = 0.25f;
            cfg.shell.waitShell = 1.0f;
            cfg.shell.waitDestr = 2.0f;
            bs* b = spawn(cfg);
            frames(3, dt);  // the shot; the start and a flight frame; the burst
            snarad* s = shells(b).at(0);
            ASSERT_TRUE(s->boom);
            eng::AudioSource* a = s->audio.get();
            seen.insert(a->clip->name);
            eng::ClipPtr burstClip = a->clip;
            // waitShell is 1 s, or 8 frames after the burst: seven pass with the clip unchanged
            // and the next one brings the report. The shell itself lasts 2 s from its start, so
            // its audio source is still there to read.
            frames(7, dt);
            EXPECT_EQ(a->clip, burstClip) << "nothing before waitShell";
            frame(dt);
            if (c.report) {
                EXPECT_EQ(a->clip->name, "report");
                EXPECT_TRUE(a->isPlaying());
                // A playhead of at most one frame shows that the report has just begun and did not
                // start earlier unnoticed.
                EXPECT_LE(a->playhead(), dt + 1e-9) << "started in this frame";
            } else {
                EXPECT_EQ(a->clip, burstClip);
            }
            w.destroyImmediate(&b->object());
        }
        EXPECT_EQ(seen, c.burstSounds);
    }
}

TEST_F(BatteryTest, AShellGoneBeforeItsSecondReportStaysSilent) {
    const double dt = 0.125;
    CakeCfg cfg;
    cfg.x = 0, cfg.z = 0;
    cfg.zaradi = {"tagged_Shell", "burst0"};
    cfg.shell.lifeMin = cfg.shell.lifeMax = 0.25f;
    cfg.shell.waitShell = 1.0f;
    // The life of 1 s counts from the shell's start and the report's 1 s from the burst, one frame
    // later at this step, so the shell is gone just before its report falls due.
    cfg.shell.waitDestr = 1.0f;  // less than flight time plus waitShell
    bs* b = spawn(cfg);
    frames(3, dt);
    ASSERT_EQ(shells(b).size(), 1u);
    EXPECT_TRUE(shells(b)[0]->boom);
    for (int f = 0; f < 16; ++f) {
        frame(dt);
        // The shell and its source are gone by then, so the report is looked for among all the
        // voices the world would play. Two seconds of frames reach well past the moment it was
        // due.
        for (const eng::Voice& v : w.audio().gather(w).voices) EXPECT_NE(v.clip->name, "report") << "frame " << f;
    }
    EXPECT_TRUE(shells(b).empty());
    EXPECT_EQ(bursts(b), std::vector<std::string>{"TaggedShell"}) << "the burst stays with the cake";
}

// A Zaradi list shorter than two entries lets the cycle run past its end; such a shell
// bursts without an effect instead of reading past the list.
TEST_F(BatteryTest, AnIndexPastTheBurstListLeavesOnlySmoke) {
    CakeCfg cfg;
    cfg.x = 2, cfg.z = 0;
    cfg.zaradi = {"burst0"};
    bs* b = spawn(cfg);
    runSalvo(cfg);
    // Three shots take 0, 1 and 2 without wrapping, and just index 0 names an entry. All three
    // shells still burst and make their smoke, but a single burst effect appears.
    EXPECT_EQ(indices(b), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(bursts(b), std::vector<std::string>{"Burst0"});
    EXPECT_EQ(childrenNamed(b, "BSmoke").size(), 3u);
    for (snarad* s : shells(b)) EXPECT_TRUE(s->boom);
}

// The four catalogue cakes through the real scene: picked, tapped and played out.
TEST(BatteryScene, EveryCakeOfTheCataloguePlaysItsWholeShow) {
    struct Case {
        int id;
        const char* root;
        int shots;
    };
    const Case cases[] = {{5, "Battery25", 25}, {6, "BatteryRandom", 16}, {7, "BatteryFinale", 36}, {18, "BatteryFan", 21}};
    gt::Registered registered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        eng::World w;
        w.input().setScreenSize(1280, 720);
        // The seed is set before the stage loads, so draws made while loading and spawning repeat
        // from run to run as well.
        eng::random().reseed(7);
        eng::loadSceneFile(w, gt::kAssets + "/stage.json");
        gt::frame(w);
        ASSERT_NE(PyrotechnicsController::Instance(), nullptr);
        PyrotechnicsController::Instance()->SelectAndSpawnPref(c.id);
        gt::frame(w);
        eng::SceneObject* o = w.find(c.root);
        ASSERT_NE(o, nullptr);
        auto* b = o->getComponent<bs>();
        gt::tap(w, *o);
        ASSERT_TRUE(o->getComponent<Pyrotechnics>()->activ);
        const int n = int(b->Zaradi.size());
        std::vector<std::string> names;
        for (auto& z : b->Zaradi) names.push_back(z->object().name);
        // x_size is the highest tube index, so the last row has one shot more than that: a 25-shot
        // cake with x_size 4 starts its last row at shot 20.
        const int lastRowFrom = c.shots - (b->x_size + 1);
        const bool endPart = b->EndPart, randomZalp = b->RandomZalp;

        std::vector<int> idx;  // burst index of each shot, as its shell took it
        int live = 0;
        for (int f = 0; f < 60 * 35; ++f) {
            gt::frame(w);
            for (int k = 0; k < o->transform().childCount(); ++k) {
                eng::SceneObject& ch = o->transform().getChild(k)->object();
                auto* s = ch.getComponent<snarad>();
                // Counted once started: its speed is drawn at start, where it also takes its index.
                if (!s || ch.name == "counted" || s->Speed == 0) continue;
                // The name marks a shell as counted, and the mark goes away with the shell.
                // Keeping a set of pointers instead could mistake a new shell for an old one at
                // the same address. Shells do leave during these 35 s, so each index has to be
                // noted while its shell exists.
                ch.name = "counted";
                idx.push_back(s->zaradcount);
            }
            // Counted anew each frame, so after the loop it holds the last frame's number, which
            // must be 0.
            live = 0;
            for (int k = 0; k < o->transform().childCount(); ++k)
                if (o->transform().getChild(k)->object().getComponent<snarad>()) ++live;
        }
        ASSERT_EQ(int(idx.size()), c.shots);
        EXPECT_EQ(live, 0) << "every shell went";
        for (int k = 0; k < c.shots; ++k) {
            // The finale is tested first because it overrides the random draw as well as the
            // cycle; in a random cake with a finale row the last row still takes the last entry.
            if (endPart && k >= lastRowFrom)
                EXPECT_EQ(idx[size_t(k)], n - 1) << "shot " << k;
            else if (randomZalp)
                EXPECT_LT(idx[size_t(k)], n - 1) << "shot " << k;
            else
                EXPECT_EQ(idx[size_t(k)], k % (n - 1)) << "shot " << k;
        }
        int burstCount = 0;
        for (int k = 0; k < o->transform().childCount(); ++k) {
            const std::string& nm = o->transform().getChild(k)->object().name;
            // Compared with the names from the cake's own list, since the real bursts do not share
            // a prefix the way the test templates do.
            if (std::find(names.begin(), names.end(), nm) != names.end()) ++burstCount;
        }
        EXPECT_EQ(burstCount, c.shots);

        // Taking the cake away takes its show with it.
        w.destroy(o);
        // destroy() is followed by a frame before the tags are searched, so the removal has a step
        // in which to take effect.
        gt::frame(w);
        EXPECT_TRUE(w.findAllWithTag("Exp").empty());
        EXPECT_TRUE(w.findAllWithTag("Tresk").empty());
        EXPECT_TRUE(w.findAllWithTag("Shell").empty());
    }
}

// Each shell of a real cake bursts at a height and drift of its own: over a seeded
// show the burst heights spread further than the widest burst reaches across (the
// fan cake's bursts spread sideways instead, and at heights a burst apart).
TEST(BatteryScene, ShellsBurstAtHeightsSpreadWiderThanABurst) {
    gt::Registered registered;
    constexpr int kFan = 18;
    for (int id : {5, 6, 7, kFan}) {
        SCOPED_TRACE(id);
        eng::World w;
        w.input().setScreenSize(1280, 720);
        eng::random().reseed(7);
        eng::loadSceneFile(w, gt::kAssets + "/stage.json");
        gt::frame(w);
        PyrotechnicsController::Instance()->SelectAndSpawnPref(id);
        gt::frame(w);
        Pyrotechnics* p = PyrotechnicsController::Instance()->SpawnedPyro();
        ASSERT_NE(p, nullptr);
        eng::SceneObject& cake = p->object();
        auto* b = cake.getComponent<bs>();
        Names bursts;
        for (auto& z : b->Zaradi) bursts.insert(z->object().name);
        // Sets the cake going directly; finding and tapping it on the screen is covered by the
        // test before this one.
        p->activ = true;

        std::vector<eng::Vec3> at;  // where each burst went off
        float reach = 0;            // the furthest any star got sideways from its burst point
        std::set<uint64_t> seen;
        std::vector<std::pair<eng::ParticleSystem*, eng::Vec3>> live;
        for (int f = 0; f < 60 * 30; ++f) {
            gt::frame(w);
            for (int k = 0; k < cake.transform().childCount(); ++k) {
                eng::SceneObject& ch = cake.transform().getChild(k)->object();
                auto* ps = ch.getComponent<eng::ParticleSystem>();
                // The serial tells burst systems apart, so each one is recorded once, in the frame
                // it is first seen. The name is tested before the insert, which keeps muzzles,
                // trails and smoke out of the set.
                if (!ps || !bursts.count(ch.name) || !seen.insert(ps->serial()).second) continue;
                at.push_back(ch.transform().position());
                live.emplace_back(ps, ch.transform().position());
            }
            // These pointers are followed in every later frame without a check, so the bursts have
            // to stay under the cake for the whole 30 s.
            for (auto& [ps, o] : live)
                for (size_t i = 0; i < ps->sim().count(); ++i) {
                    eng::Vec3 d = ps->sim().position(i) - o;
                    // Height is left out: stars also move down and up, and what is wanted is how
                    // wide a burst looks from its centre. The maximum runs over all bursts and
                    // frames of the show.
                    reach = std::max(reach, std::sqrt(d.x * d.x + d.z * d.z));
                }
        }
        // 16 is the shot count of the smallest catalogue cake. It also makes sure the minimum and
        // maximum below are not taken from an empty list.
        ASSERT_GE(at.size(), 16u);
        ASSERT_GT(reach, 3.0f) << "the bursts spread their stars";
        // Takes a pointer to a Vec3 member, so one function measures the distance between the
        // lowest and highest value on whichever axis is asked for.
        auto spread = [&](float eng::Vec3::*axis) {
            auto [lo, hi] =
                std::minmax_element(at.begin(), at.end(), [&](auto& a, auto& c) { return a.*axis < c.*axis; });
            return (*hi).*axis - (*lo).*axis;
        };
        const float high = spread(&eng::Vec3::y);
        const float across = std::max(spread(&eng::Vec3::x), spread(&eng::Vec3::z));
        const float wide = 2 * reach;
        // The main direction has to span more than a full burst and the other more than half of
        // one: with a reach of 4, over 8 in height and over 4 across, and the reverse for the fan.
        EXPECT_GT(id == kFan ? across : high, wide) << at.size() << " bursts, each " << wide << " wide";
        EXPECT_GT(id == kFan ? high : across, reach) << "and a burst apart the other way";
        const float lowest = std::min_element(at.begin(), at.end(), [](auto& a, auto& c) { return a.y < c.y; })->y;
        // The sideways reach stands in for the radius downwards too, so the lowest burst has to
        // open higher than its own radius above y = 0.
        EXPECT_GT(lowest, reach) << "every burst opens clear of the ground";
    }
}

}  // namespace
