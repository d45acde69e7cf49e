// The three singleton kinds: managers made on demand with their implementation
// chosen by class name, scene singletons found or made, plain singletons.
#include <stdexcept>

#include "PublisherTestUtil.h"
#include "publisher/MonoSingleton.h"
#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/AndroidBridge.h"
#include "publisher/sdk/Extend/MonoSingleton.h"
#include "publisher/sdk/Extend/Singleton.h"

namespace {

// The probe classes append to this list as they are initialised, and the tests compare it whole,
// so it proves both the order and that nothing ran twice. It lives as long as the program, which
// is why the fixture empties it for each test. The probe managers differ only in what the tests
// register under their composed class names before the first Instance() call, and the other
// classes here cover the scene and plain kinds.
std::vector<std::string> order;

class ProbeBase : public Kf::Extend::PlatformObject {};
class ProbeAndroid : public ProbeBase {
public:
    void init() override { order.push_back("implementation init"); }
};
class NotAProbe : public Kf::Extend::PlatformObject {};

// Managers of our own, so that the composed names can be pointed anywhere.
#define PROBE_MANAGER(Name)                                                                                       \
    class Name : public Kf::Extend::MonoSingleton<Name, ProbeBase>, public Kf::Extend::SingletonInterface<Name> { \
        ENG_COMPONENT(Name, #Name)                                                                                \
    public:                                                                                                       \
        template <class V>                                                                                        \
        void fields(V&) {}                                                                                        \
        void init() override {                                                                                    \
            order.push_back(std::string("manager init, implementation ") + (mInterface ? "set" : "empty"));       \
        }                                                                                                         \
    };
PROBE_MANAGER(ProbeManager)    // Kf.ProbeAndroid
PROBE_MANAGER(WrongManager)    // Kf.WrongAndroid, not a ProbeBase
PROBE_MANAGER(MissingManager)  // Kf.MissingAndroid, no such class

class Toast : public MonoSingleton<Toast> {
    ENG_COMPONENT(Toast, "Toast")
public:
    template <class V>
    void fields(V&) {}
};

class Plain : public Kf::Extend::Singleton<Plain> {
public:
    Plain() = default;
    void OnSingletonInit() override { ++inits; }
    // Static, so the count outlives the object and still stands after Dispose().
    static inline int inits = 0;
};

class Hidden : public Kf::Extend::Singleton<Hidden> {
    // Friendship lets the template reach the private constructor, yet Instance() is still expected
    // to throw: access through a friend does not count as a public constructor.
    friend class Kf::Extend::Singleton<Hidden>;
    Hidden() = default;
};

}  // namespace

class SingletonTest : public pt::PublisherTest {
protected:
    SingletonTest() { order.clear(); }
};

TEST_F(SingletonTest, FirstAdManagerAccessMakesTheNamedObjectWithItsAndroidImplementation) {
    eng::LogCapture log;
    Kf::ADManager* m = Kf::ADManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->object().name, "ADManager");
    EXPECT_EQ(m->mTag, "AD");
    EXPECT_TRUE(m->object().keepAcrossLoads);
    // The cast looks at the object's real type, since the slot itself is typed by the base.
    EXPECT_NE(dynamic_cast<Kf::ADAndroid*>(m->mInterface.get()), nullptr);
    EXPECT_EQ(w.find("ADManager"), &m->object());
    EXPECT_TRUE(log.contains("Instance Name: ADManager"));
    EXPECT_TRUE(log.contains("AssemblyCreate platform=ANDROID"));
    EXPECT_EQ(Kf::ADManager::Instance(), m);
    // Still one line after the second Instance(), so that call made nothing new.
    EXPECT_EQ(log.count("Instance Name: ADManager"), 1);
}

TEST_F(SingletonTest, ImplementationInitRunsBeforeTheManagersAndAWrongClassIsAnError) {
    Kf::Extend::ClassRegistry::Register<ProbeAndroid>("Kf.ProbeAndroid");
    ASSERT_NE(ProbeManager::Instance(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"implementation init", "manager init, implementation set"}));

    // The name does resolve here, but to a class outside ProbeBase. That is an error, while a name
    // that resolves to nothing is not.
    Kf::Extend::ClassRegistry::Register<NotAProbe>("Kf.WrongAndroid");
    EXPECT_THROW(WrongManager::Instance(), Kf::Extend::SingletonError);
}

TEST_F(SingletonTest, ANameThatNamesNoClassLeavesTheSlotToTheManagersInit) {
    ASSERT_NE(MissingManager::Instance(), nullptr);
    // init() still runs with the slot empty, so a manager must not count on mInterface being set
    // there.
    EXPECT_EQ(order, (std::vector<std::string>{"manager init, implementation empty"}));
}

TEST_F(SingletonTest, AnExistingObjectOfTheNameGetsTheComponent) {
    eng::SceneObject* tool = w.createObject("ADManager");
    Kf::ADManager* m = Kf::ADManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(&m->object(), tool);
    // A single root shows that no second "ADManager" was made beside the existing one.
    EXPECT_EQ(w.roots().size(), 1u);
}

TEST_F(SingletonTest, ADestroyedManagerStaysGone) {
    Kf::ADManager* m = Kf::ADManager::Instance();
    eng::LogCapture log;
    w.destroyImmediate(&m->object());
    EXPECT_TRUE(log.contains("OnDestroy~~~~~~~"));
    // Null and not a new manager: once destroyed, the class refuses to come back until the
    // singletons are reset, so callers must be ready for null.
    EXPECT_EQ(Kf::ADManager::Instance(), nullptr);
    EXPECT_EQ(w.find("ADManager"), nullptr);
}

TEST_F(SingletonTest, TwoManagersInTheSceneLogAndGiveTheFirst) {
    // Both are added without Instance(), so that the first Instance() call has to search the scene
    // and meets two.
    auto* a = w.createObject("a")->addComponent<Kf::ADManager>();
    w.createObject("b")->addComponent<Kf::ADManager>();
    eng::LogCapture log;
    EXPECT_EQ(Kf::ADManager::Instance(), a);
    EXPECT_TRUE(log.contains("More than 1!"));
}

TEST_F(SingletonTest, SceneSingletonIsFoundOrMade) {
    Toast* made = Toast::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->object().name, "(singleton)Toast");
    EXPECT_TRUE(made->object().keepAcrossLoads);
    EXPECT_EQ(Toast::Instance(), made);

    Kf::Extend::resetAllSingletons();
    w.destroyImmediate(&made->object());
    Kf::Extend::resetAllSingletons();  // the destruction marked the class as quitting
    auto* first = w.createObject("first")->addComponent<Toast>();
    EXPECT_EQ(Toast::Instance(), first);
    // The component was added by hand, so the flag shows that a found singleton is kept across
    // loads just like a made one.
    EXPECT_TRUE(first->object().keepAcrossLoads);
}

TEST_F(SingletonTest, TwoSceneSingletonsLogTheirError) {
    auto* a = w.createObject("a")->addComponent<Toast>();
    auto* b = w.createObject("b")->addComponent<Toast>();
    eng::LogCapture log;
    Toast* t = Toast::Instance();
    // Either one will do: unlike the managers' test, this one does not fix which of the two is
    // found.
    EXPECT_TRUE(t == a || t == b);
    EXPECT_TRUE(log.contains("不应该存在多个单例！"));
    EXPECT_EQ(log.entries().at(0).level, eng::LogLevel::Error);
}

TEST_F(SingletonTest, PlainSingletonInitsOnceAndOneWithoutPublicConstructorFails) {
    Plain::inits = 0;
    Plain* p = Plain::Instance();
    EXPECT_EQ(Plain::Instance(), p);
    EXPECT_EQ(Plain::inits, 1);
    // Dispose() lets go of the instance, so the next Instance() builds and initialises another and
    // the count goes from 1 to 2. The addresses are not compared, as the allocator may hand out
    // the same one again.
    p->Dispose();
    Plain* again = Plain::Instance();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(Plain::inits, 2);
    // Calling init() directly on a live plain singleton throws.
    EXPECT_THROW(again->init(), Kf::Extend::SingletonError);

    eng::LogCapture log;
    EXPECT_THROW(Hidden::Instance(), Kf::Extend::SingletonError);
    // The exact size also rules out further lines, and the missing constructor is logged before
    // "new Instance()".
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].text, "Non-Public Constructor() not found! in Hidden");
    EXPECT_EQ(log.entries()[1].text, "new Instance()");
}

TEST_F(SingletonTest, BridgeWithoutAnActivityCannotBeCreated) {
    // Takes away the activity the fixture installed, and must come before the first access to the
    // bridge.
    Kf::NativeRuntime::Clear();
    try {
        Kf::AndroidBridge::Instance();
        FAIL() << "no error";
    } catch (const Kf::NativeError& e) {
        EXPECT_STREQ(e.what(), "AndroidManger curActivity is null !");
    }
    // The failed attempt must leave nothing behind: once the field is set again, the same call
    // succeeds without a reset.
    Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity", host);
    EXPECT_EQ(Kf::AndroidBridge::Instance()->curActivity, host);
}
