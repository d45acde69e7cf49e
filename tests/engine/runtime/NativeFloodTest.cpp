// The native side floods: ten thousand messages posted from another thread before one
// frame, half of them to unknown objects or methods. The known ones arrive in order in
// that one frame on the main thread; nothing unregistered runs; each stray is a warning.
// scripts/tsan.sh runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/NativeMessages.h"
#include "engine/scene/World.h"

namespace {

using namespace eng;

class Sink : public Component, public NativeMessageReceiver {
    ENG_COMPONENT(Sink, "test.flood.sink")
public:
    std::vector<int> got;
    std::thread::id thread;
    template <class V>
    void fields(V&) {}
    bool onNativeMessage(const std::string& method, const std::string& arg) override {
        if (method != "VideoCallBack") return false;
        got.push_back(std::stoi(arg));
        thread = std::this_thread::get_id();
        return true;
    }
};

TEST(NativeFlood, TenThousandMessagesFromAnotherThreadInOneFrame) {
    World w;
    Sink* sink = w.createObject("ADManager")->addComponent<Sink>();
    w.createObject("Bystander")->addComponent<Sink>();
    int warnings = 0;
    int id = addLogSink([&](LogLevel l, const std::string&) { warnings += l == LogLevel::Warning; });
    std::thread native([&] {
        for (int i = 0; i < 10000; ++i) {
            if (i % 2 == 0)
                w.nativeMessages().post("ADManager", "VideoCallBack", std::to_string(i / 2));
            else if (i % 4 == 1)
                w.nativeMessages().post("Nobody" + std::to_string(i), "VideoCallBack", "x");
            else
                w.nativeMessages().post("ADManager", "Steal", std::to_string(i));
        }
    });
    native.join();
    w.step(1.0 / 60);
    removeLogSink(id);
    ASSERT_EQ(sink->got.size(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(sink->got[size_t(i)], i) << "in the order they were posted";
    EXPECT_EQ(sink->thread, std::this_thread::get_id());
    EXPECT_TRUE(w.find("Bystander")->getComponent<Sink>()->got.empty());
    EXPECT_EQ(warnings, 5000);
    EXPECT_EQ(w.clock().frameCount, 1) << "all in one frame";
}

// Posting while the main thread delivers frame after frame: nothing lost, nothing twice.
TEST(NativeFlood, PostingDuringFramesLosesNothing) {
    World w;
    Sink* sink = w.createObject("ADManager")->addComponent<Sink>();
    std::thread native([&] {
        for (int i = 0; i < 20000; ++i) w.nativeMessages().post("ADManager", "VideoCallBack", std::to_string(i));
    });
    while (sink->got.size() < 20000 && w.clock().frameCount < 100000) w.step(1.0 / 60);
    native.join();
    w.step(1.0 / 60);
    ASSERT_EQ(sink->got.size(), 20000u);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(sink->got[size_t(i)], i);
}

}  // namespace
