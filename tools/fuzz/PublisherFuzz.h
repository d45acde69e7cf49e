// A world with the ad manager, a native side that answers every ad as ready, and
// callbacks waiting on a few positions; shared by the callback and native targets.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/Extend/SingletonSupport.h"
#include "publisher/sdk/NativeRuntime.h"

namespace fuzz {

class ReadyHost : public Kf::NativeObject {
public:
    std::string ClassName() const override { return "fuzz.Host"; }
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>&) override {
        if (method == "isAdReady") return true;
        if (method == "ISDEBUG") return false;
        return {};
    }
};

inline const std::vector<std::string> kPositions = {"skin_mfzs", "level_fail", "banner", ""};

/// The position a "VideoCallBack" text names: what precedes its first '#'.
inline std::string positionOf(const std::string& text) { return text.substr(0, text.find('#')); }

struct AdWorld {
    std::unique_ptr<eng::World> w;
    std::map<std::string, int> heard;  // callbacks run, by position
    AdWorld() {
        Kf::Extend::resetAllSingletons();
        Kf::NativeRuntime::Clear();
        eng::resetLogSinks(false);
        w = std::make_unique<eng::World>();
        Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity",
                                          std::make_shared<ReadyHost>());
        for (const std::string& p : kPositions)
            Kf::ADManager::Instance()->OpenAd(p, [this, p](Kf::ADResult, const Kf::ADParam*) { ++heard[p]; });
    }
    ~AdWorld() {
        w.reset();
        Kf::Extend::resetAllSingletons();
        Kf::NativeRuntime::Clear();
    }
};

}  // namespace fuzz
