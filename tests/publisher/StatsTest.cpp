// Stage statistics: the time rounding and limits, and the event as the SDK gets it.
#include "PublisherTestUtil.h"
#include "publisher/sdk/ServiceManagers.h"
#include "publisher/tool/TJ.h"

namespace {

// Stage events are followed from TJ or TjManager through a native map to the host call. StatsTest
// registers a factory for the map class, so each map the code asks for is a FakeMap and the newest
// stays reachable as lastMap. The entries are kept in a vector, so the order of the puts and any
// repeated key stay visible. A put with a key or value that is not a string throws from std::get.
class FakeMap : public Kf::NativeObject {
public:
    std::string ClassName() const override { return "java.util.HashMap"; }
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>& args) override {
        if (method == "put") entries.emplace_back(std::get<std::string>(args[0]), std::get<std::string>(args[1]));
        return {};
    }
    std::vector<std::pair<std::string, std::string>> entries;
};

}  // namespace

class StatsTest : public pt::PublisherTest {
protected:
    std::shared_ptr<FakeMap> lastMap;
    StatsTest() {
        // The factory holds a pointer to this fixture, so it must not outlive the test; Clear() in
        // the base destructor drops it.
        Kf::NativeRuntime::RegisterClass("java.util.HashMap", [this] { return lastMap = std::make_shared<FakeMap>(); });
    }
    // One frame of exactly that length, so that the halves stay halves.
    void run(double seconds) { step(seconds); }
};

TEST_F(StatsTest, StageTimeRoundsHalfToEvenWithinOneToThreeHundred) {
    struct Case {
        double after;
        const char* time;
    };
    // 0.4 rounds to 0 and is raised to 1, 2.5 goes down to the even 2 while 3.5 goes up to 4,
    // 299.6 reaches 300 by rounding and 600 is cut to 300.
    const Case cases[] = {{0.4, "1"}, {1.5, "2"}, {2.5, "2"}, {3.5, "4"}, {4.49, "4"}, {299.6, "300"}, {600, "300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        TJ* tj = TJ::inst();
        // The cases share one TJ and one world, so the clock is put back before StageEnter() takes
        // its new starting time.
        w.clock().realtimeSinceStartup = 100;  // whole seconds, so that halves stay exact
        tj->StageEnter();
        run(c.after);
        // Drops earlier calls, so that the count below is that of StageFinish() alone.
        host->calls.clear();
        tj->StageFinish();
        ASSERT_EQ(host->count("TJCustomEvent"), 1);
        EXPECT_EQ(host->calls.back().arg(0), "level_finish");
        ASSERT_TRUE(lastMap);
        EXPECT_EQ(lastMap->entries,
                  (std::vector<std::pair<std::string, std::string>>{{"level_id", "0"}, {"time", c.time}}));
    }
}

TEST_F(StatsTest, WithoutStageEnterTheTimeCountsFromStartUp) {
    run(7.5);
    eng::LogCapture log;
    TJ::inst()->StageFinish();
    EXPECT_TRUE(log.contains("关卡结算上报：0"));
    // 7.5 lies halfway between 7 and 8 and goes to the even 8.
    EXPECT_EQ(lastMap->entries.back().second, "8");
}

TEST_F(StatsTest, RoundingTable) {
    // Zero compares equal whatever its sign, so the -0.5 case checks the value only and not the
    // sign.
    const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},  {2.5, 2}, {-0.5, -0},
                                               {-1.5, -2}, {2.49, 2}, {2.51, 3}};
    for (auto [v, r] : cases) EXPECT_EQ(TJ::roundHalfEven(v), r) << v;
}

TEST_F(StatsTest, WithoutAMapClassTheEventGoesWithoutAttributes) {
    // Clear() removes the map class the fixture registered but the activity too, so the latter has
    // to be set again.
    Kf::NativeRuntime::Clear();
    Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity", host);
    Kf::TjManager::Instance()->TJCustomEvent("level_finish", {{"level_id", "0"}});
    ASSERT_EQ(host->count("TJCustomEvent"), 1);
    ASSERT_EQ(host->calls.back().args.size(), 2u);
    // The event keeps its two arguments, with null in place of the map, even though attributes
    // were given.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(host->calls.back().args[1]));
}

TEST_F(StatsTest, ServiceManagersCallTheirHostMethods) {
    host->answers["getChannel"] = std::string("oppo");
    host->answers["isSupportExit"] = true;
    EXPECT_EQ(Kf::CoreManager::Instance()->GetChannel(), "oppo");
    EXPECT_TRUE(Kf::PayManager::Instance()->IsSupportExit());
    Kf::CoreManager::Instance()->OpenUserAgreementByWeb();
    Kf::CoreManager::Instance()->OpenPrivacyPolicy();
    Kf::PayManager::Instance()->OpenExitGame();
    Kf::PayManager::Instance()->OpenMoreGame();
    Kf::ToolManager::Instance()->ApplicationExit();
    std::vector<std::string> methods;
    for (auto& c : host->calls) methods.push_back(c.method);
    // The whole list is compared, so making the managers must not call the host either.
    EXPECT_EQ(methods,
              (std::vector<std::string>{"getChannel", "isSupportExit", "openUserAgreementByWeb", "openPrivacyPolicy",
                                        "openExitGame", "openMoreGame", "applicationExit"}));
    EXPECT_EQ(Kf::TjManager::Instance()->mTag, "Tj");
    EXPECT_EQ(w.find("ToolManager")->getComponent<Kf::ToolManager>(), Kf::ToolManager::Instance());

    host->answers["getChannel"] = int32_t(3);  // an answer of the wrong kind reads as empty
    eng::LogCapture log;
    EXPECT_EQ(Kf::CoreManager::Instance()->GetChannel(), "");
    // The wrong kind is logged once and does not throw.
    EXPECT_EQ(log.entries().size(), 1u);
}
