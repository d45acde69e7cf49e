// The frame pipeline: the order of its stages, routines and their waits, delayed
// calls, time scale, and messages from the native side.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/TestJournal.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/NativeMessages.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;
// Drives a `World` by hand, one `step` per frame, and checks in which frame and in what order
// things happen. `Host` and `Receiver` carry the tests' own functions into the engine's hooks.
// What runs is recorded as lines in the shared journal where order matters, or as numbers from
// `frameNow` where waits are counted. The frame count is 0 before the first step and 1 during it,
// so work begun between steps and work begun inside one count from different points.
constexpr double kFrame = 1.0 / 60;

/// A behaviour whose hooks run what the test gives it.
class Host : public Behaviour {
    ENG_COMPONENT(Host, "test.frame.host")
public:
    using Fn = std::function<void(Host&)>;
    Fn atStart, atUpdate, atLate, atDestroy;
    template <class V>
    void fields(V&) {}
    void start() override { call(atStart); }
    void update() override { call(atUpdate); }
    void lateUpdate() override { call(atLate); }
    void onDestroy() override { call(atDestroy); }

private:
    void call(const Fn& f) {
        // Hooks a test leaves unset are skipped; calling an empty std::function would throw.
        if (f) f(*this);
    }
};

/// Takes native messages "Fire" and "Quit"; anything else is not one of its methods.
class Receiver : public Behaviour, public NativeMessageReceiver {
    ENG_COMPONENT(Receiver, "test.frame.receiver")
public:
    std::function<void(Receiver&, const std::string&)> atFire;
    std::thread::id thread;
    template <class V>
    void fields(V&) {}
    bool onNativeMessage(const std::string& method, const std::string& arg) override {
        // False tells the caller that this method is not handled here, which ends in a "has no
        // receiver" warning.
        if (method != "Fire" && method != "Quit") return false;
        thread = std::this_thread::get_id();
        journal().push_back("native:" + method + "(" + arg + ")");
        // Comes after the thread and journal are recorded, because `atFire` may destroy this
        // receiver; afterwards only a constant is returned.
        if (method == "Fire" && atFire) atFire(*this, arg);
        return true;
    }
};

int64_t frameNow() {
    // Reads the current world, so it also works inside routines and callbacks that hold no
    // reference to one.
    return world().clock().frameCount;
}

// ---------------------------------------------------------------- stages

TEST(Frame, StagesRunInTheirFixedOrder) {
    // The journal is shared between tests, so lines left by an earlier one would spoil the
    // comparison.
    journal().clear();
    World w;
    SceneObject* o = w.createObject("ADManager");
    o->addComponent<Receiver>();
    Host* h = o->addComponent<Host>();
    auto note = [](const char* s) { return [s](Host&) { journal().push_back(s); }; };
    h->atStart = note("start");
    h->atUpdate = note("update");
    h->atLate = note("late");
    h->atDestroy = note("onDestroy");
    w.onUiLayout = [] { journal().push_back("ui layout"); };
    w.onRender = [] { journal().push_back("render"); };
    w.onAudio = [] { journal().push_back("audio"); };

    w.nativeMessages().post("ADManager", "Fire", "x");
    // The routine runs up to its wait right here and journals nothing yet; its line appears only
    // when the routine stage resumes it.
    w.startRoutine(h, []() -> Routine {
        co_await NextFrame{};
        journal().push_back("routine");
    }());
    w.delayedCall(0, [] { journal().push_back("delayed"); });
    // Only queues the object. It still gets its message, start, update, routine turn and late
    // update in this frame, and `onDestroy` comes after the layout but before the render.
    w.destroy(o);
    w.step(kFrame);
    EXPECT_EQ(journal(), (Lines{"native:Fire(x)", "start", "update", "routine", "late", "delayed", "ui layout",
                                "onDestroy", "render", "audio"}));
    // The timings also name the stages that leave no journal line here: input, tweens, trigger
    // overlaps and particles.
    std::vector<std::string> names;
    for (auto& t : w.lastTimings()) names.push_back(t.name);
    EXPECT_EQ(names, (Lines{"input", "native messages", "first-frame hooks", "per-frame hooks", "routines",
                            "late hooks", "delayed calls", "tweens", "trigger overlaps", "particles", "ui layout",
                            "destroy queue", "render", "audio"}));
}

TEST(Frame, ClockAddsFrameTimesExactly) {
    World w;
    w.clock().timeScale = 0.5f;
    for (int i = 0; i < 90; ++i) w.step(kFrame);
    const Clock& c = w.clock();
    EXPECT_EQ(c.frameCount, 90);
    EXPECT_FLOAT_EQ(c.deltaTime, float(kFrame / 2));
    EXPECT_FLOAT_EQ(c.unscaledDeltaTime, float(kFrame));
    // The deltas are floats but the totals must hold to 1e-12, so they have to be summed in
    // double: adding float(1/60) ninety times would be off by nearly 1e-7.
    EXPECT_NEAR(c.time, 0.75, 1e-12);
    EXPECT_NEAR(c.unscaledTime, 1.5, 1e-12);
    // Follows the step lengths passed in, not the machine's clock; the loop itself takes far less
    // than 1.5 s.
    EXPECT_NEAR(c.realtimeSinceStartup, 1.5, 1e-12);
}

// ---------------------------------------------------------------- routines

struct WaitCase {
    const char* name;
    WaitKind kind;
    float seconds;
    float timeScale;
    double dt;
    // For a scaled wait this is seconds / (dt * timeScale) rounded up, and at least 1; a real-time
    // wait leaves out timeScale.
    int frames;  // frames from the one that waits to the one that resumes; -1: never
};
// googletest finds this by argument type and shows the case's name in failures instead of its raw
// bytes.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

Routine waitOnce(WaitKind kind, float seconds, int64_t* resumed) {
    // The arguments are copied into the coroutine's frame, but `resumed` is a pointer, so its
    // target must outlive the wait. It stays untouched if the wait never ends.
    if (kind == WaitKind::Scaled)
        co_await WaitSeconds{seconds};
    else if (kind == WaitKind::Real)
        co_await WaitRealtime{seconds};
    else
        co_await NextFrame{};
    *resumed = frameNow();
}

class RoutineWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RoutineWait, ResumesInTheFirstFrameAfterTheWait) {
    const WaitCase& c = GetParam();
    World w;
    w.clock().timeScale = c.timeScale;
    int64_t began = -1, resumed = -1;
    Host* h = w.createObject("h")->addComponent<Host>();
    // Starts the wait from inside frame 1, before that frame's routine stage. A NextFrame wait
    // must still count 1, so the stage may not resume a routine in the frame in which it began to
    // wait.
    h->atStart = [&](Host& self) {
        began = frameNow();
        w.startRoutine(&self, waitOnce(c.kind, c.seconds, &resumed));
    };
    // Far more than the longest wait of 90 frames, so a routine not resumed by now counts as
    // never.
    for (int i = 0; i < 400; ++i) w.step(c.dt);
    ASSERT_EQ(began, 1);
    EXPECT_EQ(resumed < 0 ? -1 : int(resumed - began), c.frames);
}

// 2.25 s at 30 fps is 67.5 frames and so resumes in the 68th. 0.1f lies a hair above 0.1, yet six
// frames of 1/60 s must be enough, so the comparison has to tolerate rounding. The names become
// test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RoutineWait,
                         ::testing::Values(WaitCase{"seconds_1_5", WaitKind::Scaled, 1.5f, 1, kFrame, 90},
                                           WaitCase{"seconds_0_1", WaitKind::Scaled, 0.1f, 1, kFrame, 6},
                                           WaitCase{"seconds_0_7", WaitKind::Scaled, 0.7f, 1, kFrame, 42},
                                           WaitCase{"seconds_2_25_at_30fps", WaitKind::Scaled, 2.25f, 1, 1.0 / 30, 68},
                                           WaitCase{"seconds_zero", WaitKind::Scaled, 0, 1, kFrame, 1},
                                           WaitCase{"seconds_half_speed", WaitKind::Scaled, 0.5f, 0.5f, kFrame, 60},
                                           WaitCase{"seconds_double_speed", WaitKind::Scaled, 1, 2, kFrame, 30},
                                           WaitCase{"seconds_time_stopped", WaitKind::Scaled, 0.5f, 0, kFrame, -1},
                                           WaitCase{"realtime_1", WaitKind::Real, 1, 1, kFrame, 60},
                                           WaitCase{"realtime_time_stopped", WaitKind::Real, 1, 0, kFrame, 60},
                                           WaitCase{"realtime_0_1_fast", WaitKind::Real, 0.1f, 3, kFrame, 6},
                                           WaitCase{"next_frame", WaitKind::Frame, 0, 1, kFrame, 1},
                                           WaitCase{"next_frame_time_stopped", WaitKind::Frame, 0, 0, kFrame, 1}),
                         [](const ::testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

TEST(Routines, RunToTheFirstWaitAtOnceAndCountEachWaitFromItsResume) {
    World w;
    Host* h = w.createObject("h")->addComponent<Host>();
    std::vector<int64_t> at;
    // The lambda captures nothing and takes `at` as a parameter. The closure is a temporary that
    // dies with this statement while the coroutine lives on, so captures would dangle; parameters
    // are copied into its frame.
    w.startRoutine(h, [](std::vector<int64_t>* at) -> Routine {
        at->push_back(frameNow());
        for (int i = 0; i < 3; ++i) {
            co_await WaitSeconds{0.5f};
            at->push_back(frameNow());
        }
        co_await NextFrame{};
        co_await NextFrame{};
        at->push_back(frameNow());
    }(&at));
    EXPECT_EQ(at, std::vector<int64_t>{0}) << "the part before the first wait runs inside startRoutine";
    for (int i = 0; i < 100; ++i) w.step(kFrame);
    // Three waits of 0.5 s are 30 frames each, every one counted from the last resume, and the two
    // NextFrame waits add 2 to 90.
    EXPECT_EQ(at, (std::vector<int64_t>{0, 30, 60, 90, 92}));
}

/// Counts frames until stopped; the copy of `alive` in its frame tells when that is released.
Routine ticker(int* ticks, [[maybe_unused]] std::shared_ptr<int> alive) {
    // Has no end of its own, so it stops only when its frame is destroyed, which also drops the
    // frame's copy of `alive`.
    for (;;) {
        co_await NextFrame{};
        ++*ticks;
    }
}

TEST(Routines, EndWithTheirOwner) {
    enum class End { DestroyAtFrameEnd, DestroyAtOnce, Deactivate, DeactivateParent, StopRoutines };
    for (End how :
         {End::DestroyAtFrameEnd, End::DestroyAtOnce, End::Deactivate, End::DeactivateParent, End::StopRoutines}) {
        SCOPED_TRACE(int(how));
        World w;
        SceneObject* p = w.createObject("p");
        SceneObject* o = w.createObject("o", p);
        Host* h = o->addComponent<Host>();
        int ticks = 0;
        auto alive = std::make_shared<int>(0);
        w.startRoutine(h, ticker(&ticks, alive));
        // Started before the first step, the routine gets its first turn in frame 1, so three
        // frames give three ticks.
        for (int i = 0; i < 3; ++i) w.step(kFrame);
        EXPECT_EQ(ticks, 3);
        switch (how) {
            case End::DestroyAtFrameEnd:
                // The routine stage comes before the destroy queue, hence the fourth tick.
                w.destroy(o);
                break;
            case End::DestroyAtOnce:
                w.destroyImmediate(o);
                break;
            case End::Deactivate:
                o->setActive(false);
                break;
            case End::DeactivateParent:
                // Leaves the child's own flag alone; its routine must end all the same, because an
                // ancestor is off.
                p->setActive(false);
                break;
            case End::StopRoutines:
                // The owner stays alive and active here, so only the routine ends.
                w.stopRoutines(h);
                break;
        }
        for (int i = 0; i < 3; ++i) w.step(kFrame);
        // At the frame's end the routine still has its turn in that frame.
        EXPECT_EQ(ticks, how == End::DestroyAtFrameEnd ? 4 : 3);
        // One owner left means only the test's own pointer remains. Merely not resuming the
        // routine would keep the count at 2.
        EXPECT_EQ(alive.use_count(), 1) << "the routine's frame is released";
        if (how == End::Deactivate || how == End::DeactivateParent) {
            // Either of the two may have been switched off, so both are switched on; for the other
            // the call changes nothing.
            p->setActive(true);
            o->setActive(true);
            for (int i = 0; i < 3; ++i) w.step(kFrame);
            EXPECT_EQ(ticks, 3) << "a routine does not come back with its owner";
        }
    }
}

TEST(Routines, ARoutineMayDestroyItsOwnerOrStartAnother) {
    World w;
    SceneObject* o = w.createObject("o");
    Host* h = o->addComponent<Host>();
    Host* other = w.createObject("other")->addComponent<Host>();
    // Turns false once the object is destroyed, where a raw pointer would dangle.
    Ref<SceneObject> ro = o;
    int second = 0;
    w.startRoutine(h, [](Host* h, Host* other, int* second) -> Routine {
        co_await NextFrame{};
        // Started during the routine stage: its next turn is in the next frame.
        world().startRoutine(other, [](int* second) -> Routine {
            for (;;) {
                ++*second;
                co_await NextFrame{};
            }
        }(second));
        co_await NextFrame{};
        // Destroys the owner from inside its own routine. The code runs on to the next wait, so
        // the frame must survive until then and may not be resumed after it.
        world().destroyImmediate(&h->object());
        co_await NextFrame{};
        ADD_FAILURE() << "resumed after its owner was destroyed";
    }(h, other, &second));
    for (int i = 0; i < 5; ++i) w.step(kFrame);
    // One count on starting in frame 1, then one in each of frames 2 to 5. A second turn within
    // frame 1 would make it 6.
    EXPECT_EQ(second, 5);
    EXPECT_FALSE(ro);
}

// ---------------------------------------------------------------- delayed calls

struct DelayCase {
    float seconds;
    bool ignoreTimeScale;
    float timeScale;
    // As with waits, seconds * 60 rounded up, divided by timeScale first unless that is ignored.
    int frames;  // -1: never
};
void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.seconds << (c.ignoreTimeScale ? " real" : " scaled") << " s at time scale " << c.timeScale;
}

class DelayedCall : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayedCall, FiresInTheFirstFrameAfterItsTime) {
    const DelayCase& c = GetParam();
    World w;
    w.clock().timeScale = c.timeScale;
    // One frame passes first, so the delay is measured from a running clock and not from time
    // zero.
    w.step(kFrame);
    int64_t began = w.clock().frameCount, fired = -1;
    int calls = 0;
    w.delayedCall(
        c.seconds,
        [&] {
            fired = frameNow();
            ++calls;
        },
        c.ignoreTimeScale);
    for (int i = 0; i < 300; ++i) w.step(kFrame);
    EXPECT_EQ(fired < 0 ? -1 : int(fired - began), c.frames);
    // At most one, since cases that never fire leave it at 0; the remaining frames would show a
    // call that repeats.
    EXPECT_LE(calls, 1);
}

// 0.25 s at double speed is 7.5 frames and fires in the 8th. With time stopped, the real delay
// still fires after 60 frames and the scaled one never does.
INSTANTIATE_TEST_SUITE_P(Table, DelayedCall,
                         ::testing::Values(DelayCase{1.5f, true, 1, 90}, DelayCase{0.1f, true, 1, 6},
                                           DelayCase{1, true, 0, 60}, DelayCase{1, false, 0, -1},
                                           DelayCase{1, false, 0.5f, 120}, DelayCase{0.25f, false, 2, 8},
                                           DelayCase{0.1f, false, 1, 6}));

TEST(DelayedCalls, ACallMayScheduleAnother) {
    World w;
    std::vector<int64_t> at;
    // Captures itself and `at` by reference, so both must outlive the steps below. The size is
    // checked after the push, so the third call schedules nothing more.
    std::function<void()> again = [&] {
        at.push_back(frameNow());
        if (at.size() < 3) w.delayedCall(0.05f, again);
    };
    w.delayedCall(0.05f, again);
    for (int i = 0; i < 20; ++i) w.step(kFrame);
    // 0.05 s is 3 frames, and each new delay counts from the frame of the call that made it. The
    // steps after frame 9 would show a fourth call.
    EXPECT_EQ(at, (std::vector<int64_t>{3, 6, 9}));
}

// ---------------------------------------------------------------- native messages

TEST(NativeMessages, ReachTheirReceiverInTheNativeStage) {
    journal().clear();
    World w;
    SceneObject* o = w.createObject("ADManager");
    auto* r = o->addComponent<Receiver>();
    Host* h = o->addComponent<Host>();
    h->atUpdate = [](Host&) { journal().push_back("update"); };
    w.step(kFrame);
    // The first frame has already journalled an "update"; without this clear it would hide whether
    // anything is delivered before the next step.
    journal().clear();

    std::thread poster([&] { w.nativeMessages().post("ADManager", "Fire", "reward"); });
    // Joined before looking, so the message is certainly posted and the empty journal is not just
    // a matter of timing.
    poster.join();
    EXPECT_EQ(journal(), Lines{}) << "nothing is delivered outside the frame";
    w.step(kFrame);
    EXPECT_EQ(journal(), (Lines{"native:Fire(reward)", "update"}));
    // The stepping thread runs the handler, not the one that posted.
    EXPECT_EQ(r->thread, std::this_thread::get_id());
}

TEST(NativeMessages, UnknownTargetsWarnAndHooksMayDestroyTheReceiver) {
    World w;
    SceneObject* o = w.createObject("ADManager");
    auto* r = o->addComponent<Receiver>();
    w.createObject("Plain");
    // Removes the object in the middle of delivery, with "Quit" still waiting behind it.
    r->atFire = [&w](Receiver& self, const std::string&) { w.destroyImmediate(&self.object()); };
    LogCapture log;
    w.nativeMessages().post("Nobody", "Fire", "");
    w.nativeMessages().post("ADManager", "Bogus", "");
    w.nativeMessages().post("Plain", "Fire", "");
    w.nativeMessages().post("ADManager", "Fire", "");
    // `Receiver` would accept "Quit", but the object is gone by then, so targets must be looked up
    // one message at a time as they are delivered, not when posted.
    w.nativeMessages().post("ADManager", "Quit", "");
    w.step(kFrame);
    std::vector<std::string> warnings;
    for (auto& e : log.entries())
        if (e.level == LogLevel::Warning) warnings.push_back(e.text);
    // Four warnings for five messages, in posting order; only the first "Fire" to ADManager is
    // handled. A refused method and an object without a receiver give the same wording.
    EXPECT_EQ(
        warnings,
        (Lines{"native message Fire for unknown object Nobody", "native message Bogus has no receiver on ADManager",
               "native message Fire has no receiver on Plain", "native message Quit for unknown object ADManager"}));
    EXPECT_EQ(w.find("ADManager"), nullptr);
}

}  // namespace
