// A fresh world per test with no singleton left from the last one, and a fake host
// activity that records every call and answers from a table.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "publisher/sdk/Extend/SingletonSupport.h"
#include "publisher/sdk/NativeRuntime.h"

namespace pt {

// The fixture installs one FakeActivity as the static field "currentActivity", so code that looks
// up the host reaches the fake. Each call on it is stored as a HostCall before an answer is looked
// up, and a test fills the tables first and reads the calls afterwards.
struct HostCall {
    std::string method;
    std::vector<Kf::NativeArg> args;
    std::string arg(size_t i) const {
        // An index past the end and an argument of another kind both read as "", so a test that
        // must tell these from a real empty string has to look at args itself.
        auto* s = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
        return s ? *s : "";
    }
};

class FakeActivity : public Kf::NativeObject {
public:
    std::string ClassName() const override { return "test.FakeActivity"; }
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>& args) override {
        calls.push_back(HostCall{method, args});
        // A handler wins over a plain answer of the same name. With neither, the call is still
        // recorded and gives a default NativeValue.
        if (auto it = handlers.find(method); it != handlers.end()) return it->second(args);
        if (auto it = answers.find(method); it != answers.end()) return it->second;
        return {};
    }
    int count(const std::string& method) const {
        int n = 0;
        for (auto& c : calls) n += c.method == method;
        return n;
    }
    std::vector<HostCall> calls;
    std::map<std::string, Kf::NativeValue> answers;
    std::map<std::string, std::function<Kf::NativeValue(const std::vector<Kf::NativeArg>&)>> handlers;
};

struct Reset {
    Reset() {
        Kf::Extend::resetAllSingletons();
        Kf::NativeRuntime::Clear();
        eng::resetLogSinks(false);
    }
};

class PublisherTest : public ::testing::Test {
    // Declared before w, so that the old singletons and native state are gone before the new World
    // is built.
    Reset reset_;

protected:
    eng::World w;
    std::shared_ptr<FakeActivity> host = std::make_shared<FakeActivity>();

    PublisherTest() {
        Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity", host);
        host->answers["ISDEBUG"] = false;
        host->answers["isAdReady"] = true;
    }
    ~PublisherTest() override {
        // w is destroyed only after this body. Whatever its components mark on their way out is
        // left to the next test's Reset.
        Kf::Extend::resetAllSingletons();
        Kf::NativeRuntime::Clear();
    }
    void step(double dt = 1.0 / 60) {
        w.input().beginFrame();
        w.step(dt);
    }
};

}  // namespace pt
