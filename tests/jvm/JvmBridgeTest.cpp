// The publisher's bridge on a real JVM: AndroidBridge reads the activity from the
// player class and calls a test activity (fw.test.Probe) through JNI. Every test
// runs in its own process with -Xcheck:jni, and the JVM's own output is kept to
// catch what that check reports.
#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/NativeMessages.h"
#include "engine/scene/World.h"
#include "host/jvm/JavaVm.h"
#include "host/jvm/JniObject.h"
#include "host/jvm/JvmHost.h"
#include "publisher/sdk/AndroidBridge.h"
#include "publisher/sdk/Extend/SingletonSupport.h"
#include "publisher/sdk/ServiceBases.h"

#if defined(__SANITIZE_ADDRESS__)
// The JVM takes SIGSEGV on purpose (null checks, safepoints) and never frees its
// start-up allocations; the sanitizer leaves both to it.
extern "C" const char* __asan_default_options() {
    // The sanitizer calls this hook while its runtime starts, before main, so the options come
    // from a plain literal that needs no initialised global.
    return "handle_segv=0:handle_sigbus=0:detect_leaks=0";
}
#endif

namespace {

using namespace host::jvm;
using Kf::AndroidBridge;

// Guards gOut: the output callback appends to it while a test may be reading, so take this lock
// for each access.
std::mutex gOutMu;
std::string gOut;

// Returns a copy made under the lock, so a caller can search it while the JVM goes on printing.
std::string jvmOutput() {
    std::lock_guard<std::mutex> l(gOutMu);
    return gOut;
}

// Receives the flood messages addressed to its scene object and records their order and thread for
// the last test.
class Sink : public eng::Component, public eng::NativeMessageReceiver {
    ENG_COMPONENT(Sink, "test.jvm.sink")
public:
    std::vector<int> got;
    bool offMain = false;
    // Taken when the component is built, so it has to be created on the thread that steps the
    // world.
    std::thread::id main = std::this_thread::get_id();
    template <class V>
    void fields(V&) {}
    // Answers false to other methods, leaving them unhandled. The argument must be a decimal
    // number, since std::stoi throws on other text.
    bool onNativeMessage(const std::string& method, const std::string& arg) override {
        if (method != "VideoCallBack") return false;
        got.push_back(std::stoi(arg));
        // Once set the flag stays set, so a single delivery on a wrong thread is still seen at the
        // end.
        offMain = offMain || std::this_thread::get_id() != main;
        return true;
    }
};

// Builds the whole path a bridge call takes: JVM, native callbacks bound to a world, JniRuntime
// behind NativeRuntime, then a Probe as current activity. TearDown undoes this and fails the test
// on any warning the JVM printed.
class JvmBridge : public ::testing::Test {
protected:
    eng::World world;
    std::shared_ptr<JniObject> probe;

    void SetUp() override {
        JvmSettings s = JvmSettings::fromEnvironment();
        // Class path and options are read when the JVM is created, so both have to be filled in
        // before startJvm.
        s.classPath.push_back(FW_TEST_JAR);
        s.options.push_back("-Xcheck:jni");
        // Installed before the JVM starts, so its start-up output is kept too.
        setJvmOutput([](const std::string& t) {
            std::lock_guard<std::mutex> l(gOutMu);
            gOut += t;
        });
        startJvm(s);
        bindNatives(&world);
        Kf::NativeRuntime::Install(std::make_shared<JniRuntime>());
        // The cast gives null if the object did not come from the JNI runtime; the assertion then
        // skips the test body, though TearDown still runs.
        probe = std::dynamic_pointer_cast<JniObject>(Kf::NativeRuntime::NewObject("fw.test.Probe"));
        ASSERT_TRUE(probe);
        probe->Call("becomeCurrent", {});
        // Comes after becomeCurrent, so that the next Instance() builds a bridge that reads this
        // probe as its activity.
        Kf::Extend::resetAllSingletons();
    }
    void TearDown() override {
        Kf::Extend::resetAllSingletons();
        // The world is a fixture member and is destroyed after TearDown, so the natives must let
        // go of it here.
        bindNatives(nullptr);
        Kf::NativeRuntime::Clear();
        // Checked last, so warnings printed during the clean-up above count as well.
        EXPECT_EQ(jvmOutput().find("WARNING"), std::string::npos) << jvmOutput();
    }
};

TEST_F(JvmBridge, ArgumentsAndResultsOfEveryKind) {
    EXPECT_EQ(AndroidBridge::Instance()->curActivity->ClassName(), "fw.test.Probe");
    EXPECT_TRUE(AndroidBridge::Ask<bool>("isLong", {std::string("hello")}));
    EXPECT_FALSE(AndroidBridge::Ask<bool>("isLong", {std::string("hi")}));
    // JNI's modified UTF-8 writes the firework as two surrogates of three bytes each, standard
    // UTF-8 as four bytes. Mixing up the two forms would change the echoed text.
    const std::string text = "烟花 🎆 \"q\"\n\\";
    EXPECT_EQ(AndroidBridge::Ask<std::string>("echo", {text}), text);
    // The Java string has three UTF-16 units, two for the firework and one for x, but two code
    // points.
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("codePoints", {std::string("🎆x")}), 2) << "one character beyond 16 bits";
    EXPECT_EQ(AndroidBridge::Ask<std::string>("join", {std::string("a"), int32_t(-7), std::string("b")}), "a-7b");
    // Java's int addition wraps: 2147483647 + 1 gives -2147483648.
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("add", {int32_t(INT32_MAX), int32_t(1)}), INT32_MIN);
    // Two overloads share this name, and the type of the argument alone decides which one runs.
    EXPECT_EQ(AndroidBridge::Ask<std::string>("pick", {std::string("s")}), "string");
    EXPECT_EQ(AndroidBridge::Ask<std::string>("pick", {int32_t(5)}), "int");
    EXPECT_EQ(AndroidBridge::Ask<std::string>("nothing"), "");
    AndroidBridge::Send("note", {std::string("x")});
    // Send hands back nothing to compare here, so this count shows that the note reached Java.
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("noted"), 1);

    // A real HashMap, filled by "put", as the statistics manager builds it; and none.
    Kf::TjAndroid tj;
    // The text expected below has level_id first, so it does not follow the order of this list.
    Kf::TjAttributes attrs = {{"time", "12"}, {"level_id", "0"}};
    tj.TJCustomEvent("level_finish", &attrs);
    EXPECT_EQ(AndroidBridge::Ask<std::string>("lastNote"), "level_finish {level_id=0, time=12}");
    tj.TJCustomEvent("level_start", nullptr);
    EXPECT_EQ(AndroidBridge::Ask<std::string>("lastNote"), "level_start none");
    EXPECT_EQ(Kf::NativeRuntime::NewObject("java.util.HashMap")->ClassName(), "java.util.HashMap");

    // The Java method answers a string where a bool is asked for: the caller gets false and an
    // error is logged, with no exception thrown.
    eng::LogCapture log;
    EXPECT_FALSE(AndroidBridge::Ask<bool>("echo", {std::string("x")}));
    EXPECT_TRUE(log.contains("AndroidBridge: echo answered a result of another kind"));
}

TEST_F(JvmBridge, AJavaExceptionIsLoggedClearedAndGivesTheDefault) {
    eng::LogCapture log;
    // The caller's fallback of 7 is not used after an exception; the result is the type's own
    // default, 0. A missing method, tested below, does give the fallback.
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("boom", {}, 7), 0);
    EXPECT_EQ(AndroidBridge::Ask<std::string>("boomText", {std::string("arg")}), "");
    // One entry per failed call. The assertion also protects the indexing that follows.
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Error);
    EXPECT_EQ(log.entries()[0].text, "fw.test.Probe.boom threw java.lang.IllegalStateException: boom");
    EXPECT_EQ(log.entries()[1].text, "fw.test.Probe.boomText threw java.lang.IllegalArgumentException: bad arg");
    // Nothing is left pending: the next call works.
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("add", {int32_t(2), int32_t(3)}), 5);
}

// Lookup goes by name, public access, parameter types and a readable result type, and the error
// prints the signature that was looked for. So add exists for two ints, yet fails for two strings
// or for one int.
TEST_F(JvmBridge, AMissingMethodIsAnErrorNamingIt) {
    struct Case {
        std::string method;
        std::vector<Kf::NativeArg> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"nope", {std::string("a")}, "fw.test.Probe has no public method nope(String)"},
        {"hidden", {}, "fw.test.Probe has no public method hidden()"},
        {"add", {std::string("1"), std::string("2")}, "fw.test.Probe has no public method add(String, String)"},
        {"add", {int32_t(1)}, "fw.test.Probe has no public method add(int)"},
        {"wide", {}, "fw.test.Probe has no public method wide()"},  // a long result is none we read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A new capture for each case keeps the count below at exactly one.
        eng::LogCapture log;
        // Nothing was called, so the caller's own fallback of -1 comes back.
        EXPECT_EQ(AndroidBridge::Ask<int32_t>(c.method, c.args, -1), -1);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Error);
        EXPECT_EQ(log.entries()[0].text, c.error);
    }
}

TEST_F(JvmBridge, APlayerWithoutAnActivityCannotMakeTheBridge) {
    // No bridge exists yet, because SetUp reset the singletons, so Instance() has to read the
    // activity now and finds none.
    probe->Call("leave", {});
    try {
        AndroidBridge::Instance();
        // Reached when Instance() does not throw; without it the test would pass in silence.
        FAIL() << "no error";
    } catch (const Kf::NativeError& e) {
        EXPECT_STREQ(e.what(), "AndroidManger curActivity is null !");
    }
    eng::LogCapture log;
    // Send logs the same error where Instance() throws it; an exception escaping here would fail
    // the test.
    AndroidBridge::Send("note", {std::string("x")});
    EXPECT_TRUE(log.contains("AndroidManger curActivity is null !"));
    // Asks the probe directly, past the bridge, to show that the note was not delivered.
    EXPECT_EQ(probe->Call("noted", {}), Kf::NativeValue(int32_t(0)));
}

TEST_F(JvmBridge, AMillionCallsLeaveNoLocalReferenceBehind) {
    JNIEnv* e = jniEnv();
    // The check bites: references kept past a frame of 16 (and the check's margin of 32)
    // are reported with their count.
    ASSERT_EQ(e->PushLocalFrame(16), 0);
    // 60 references exceed 16 + 32 = 48, so the check has to report them.
    for (int i = 0; i < 60; ++i) e->NewStringUTF("kept");
    e->PopLocalFrame(nullptr);
    std::string out = jvmOutput();
    size_t at = out.find("WARNING: JNI local refs: ");
    ASSERT_NE(at, std::string::npos) << out;
    // The searched prefix is 25 characters long, so the count starts at that offset; std::stoi
    // stops at the first character after the digits.
    EXPECT_GT(std::stoi(out.substr(at + 25)), 16) << out;
    setJvmOutput(nullptr);
    {
        std::lock_guard<std::mutex> l(gOutMu);
        // Drops the warning provoked above. Left in place, it would fail both the last check here
        // and the one in TearDown.
        gOut.clear();
    }
    setJvmOutput([](const std::string& t) {
        std::lock_guard<std::mutex> l(gOutMu);
        gOut += t;
    });

    // A million calls from a frame of 16: a single reference left per call would be
    // reported at the next JNI call in the frame.
    ASSERT_EQ(e->PushLocalFrame(16), 0);
    // With every call right, add and isLong bring 250000 each and join at least 3 per call ("a0b"
    // for i = 0), which puts the sum above 500000.
    int64_t sum = 0;
    for (int i = 0; i < 1000000; ++i) {
        switch (i % 4) {
            case 0:
                sum += AndroidBridge::Ask<std::string>("join", {std::string("a"), int32_t(i), std::string("b")}).size();
                break;
            case 1:
                sum += AndroidBridge::Ask<int32_t>("add", {int32_t(i), int32_t(1)}) == i + 1;
                break;
            case 2:
                sum += AndroidBridge::Ask<bool>("isLong", {std::string("abcd")});
                break;
            default:
                AndroidBridge::Send("pick", {int32_t(i)});
        }
        // Happens ten times, at i = 0, 100000 and so on up to 900000.
        if (i % 100000 == 0) e->NewStringUTF("probe");  // one of ours, so the count is checked here
    }
    e->PopLocalFrame(nullptr);
    EXPECT_GT(sum, 500000);
    EXPECT_EQ(jvmOutput().find("JNI local refs"), std::string::npos) << jvmOutput().substr(0, 2000);
}

TEST_F(JvmBridge, OtherThreadsAreAttachedForTheirCallsAndDetachedWhenTheyEnd) {
    int before = AndroidBridge::Ask<int32_t>("liveThreads");
    std::string name;
    // The thread writes name and during, and they are read after join(), so they need no lock.
    int during = 0;
    std::thread t([&] {
        name = AndroidBridge::Ask<std::string>("threadName");
        during = AndroidBridge::Ask<int32_t>("liveThreads");
    });
    t.join();
    EXPECT_EQ(name, "fireworks-native");
    // The thread is attached by its first call and is still attached at the second, so Java counts
    // one more.
    EXPECT_EQ(during, before + 1);
    // Back to the first count, so the thread was detached when it ended.
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("liveThreads"), before);

    // Many at once share the method cache.
    std::vector<std::thread> many;
    std::atomic<int> right{0};
    // 8 threads of 2000 calls give 16000 right answers. Each thread has its own k, copied into the
    // lambda, so results crossed between threads would mostly give a wrong sum.
    for (int k = 0; k < 8; ++k)
        many.emplace_back([&, k] {
            for (int i = 0; i < 2000; ++i) right += AndroidBridge::Ask<int32_t>("add", {int32_t(k), int32_t(i)}) == k + i;
        });
    for (auto& th : many) th.join();
    EXPECT_EQ(right.load(), 16000);
    EXPECT_EQ(AndroidBridge::Ask<int32_t>("liveThreads"), before);
}

TEST_F(JvmBridge, AFloodOfCallbacksFromAJavaThreadArrivesInOrderOnTheMainThread) {
    // The object's name is the address of the messages: flood is told to send to "Sink".
    Sink* sink = world.createObject("Sink")->addComponent<Sink>();
    const int n = 20000;
    AndroidBridge::Send("flood", {std::string("Sink"), int32_t(n)});
    int frames = 0;
    // Messages are handed over while the world steps. The limit on frames turns a lost message
    // into a failure instead of an endless loop.
    for (; frames < 100000 && int(sink->got.size()) < n; ++frames) world.step(1.0 / 60);
    // Once the flood is over, one more step delivers whatever is still queued, so a duplicate
    // would push the count past n.
    AndroidBridge::Send("awaitFlood");
    world.step(1.0 / 60);
    ASSERT_EQ(int(sink->got.size()), n);
    // The values sent are 0 to n - 1, so each must equal its index. ASSERT stops at the first
    // mismatch.
    for (int i = 0; i < n; ++i) ASSERT_EQ(sink->got[size_t(i)], i) << "in the order they were sent";
    EXPECT_FALSE(sink->offMain);
}

}  // namespace
