// The desktop stand-in for the Android host activity: it answers every method the
// publisher layer calls by name (ads, channel, exit dialog, pages, statistics,
// debug dialog) and sends the SDK's "VideoCallBack" through the world's native
// message queue, as a phone's SDK would. Each call is reported to `onCall` with
// its arguments (a map argument as an object of its entries) for the trace.
//
// What it shows (simulated ads, the channel's exit dialog, the debug dialog) is
// state here, read through HostScreen; HostOverlay draws it and feeds taps back.
// Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/HostConfig.h"
#include "host/HostScreen.h"
#include "host/StatsLog.h"
#include "publisher/sdk/NativeRuntime.h"

namespace eng {
class World;
}

namespace host {

/// "java.util.HashMap" of the desktop runtime: string keys and values, by "put".
class HostMap : public Kf::NativeObject {
public:
    std::string ClassName() const override { return "java.util.HashMap"; }
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>& args) override;
    std::vector<std::pair<std::string, std::string>> entries;
    /// The entries as one JSON object, as the trace and the statistics log write them.
    nlohmann::json toJson() const {
        nlohmann::json obj = nlohmann::json::object();
        for (auto& e : entries) obj[e.first] = e.second;
        return obj;
    }
};

class DesktopActivity : public Kf::NativeObject, public HostScreen {
public:
    DesktopActivity(eng::World& w, HostConfig cfg, StatsLog stats);
    DesktopActivity(const DesktopActivity&) = delete;  // its method table points at it
    DesktopActivity& operator=(const DesktopActivity&) = delete;

    std::string ClassName() const override { return "fw.host.DesktopActivity"; }
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>& args) override;

    /// Every call with its arguments, before it is answered.
    std::function<void(const std::string& method, const nlohmann::json& args)> onCall;
    /// Opens a bundled page ("agreement", "privacy", "more-games"); unset headless.
    std::function<void(const std::string& page)> openPage;

    // ---- HostScreen
    const std::optional<FullScreenAd>& fullScreenAd() const override { return ad_; }
    const std::map<std::string, NativeBox>& nativeAds() const override { return natives_; }
    bool bannerShown() const override { return banner_; }
    bool exitDialogShown() const override { return exitDialog_; }
    bool debugDialogShown() const override { return debugDialog_; }
    double videoSecondsLeft() const override;
    const std::deque<std::string>& recentEvents() const override { return recent_; }
    const HostConfig& config() const override { return cfg_; }
    bool adReady(const std::string& position) const override;
    void tick() override;
    void closeFullScreenAd() override;
    void exitDialogQuit() override;
    void exitDialogCancel() override { exitDialog_ = false; }
    void closeDebugDialog() override { debugDialog_ = false; }

private:
    using Args = std::vector<Kf::NativeArg>;
    void endAd(bool watched);
    void recordEvent(const std::string& id, const Kf::NativeArg* attrs);
    double now() const;

    eng::World& world_;
    HostConfig cfg_;
    StatsLog stats_;
    std::map<std::string, std::function<Kf::NativeValue(const Args&)>> methods_;
    std::optional<FullScreenAd> ad_;
    std::map<std::string, NativeBox> natives_;
    bool banner_ = false;
    bool exitDialog_ = false;
    bool debugDialog_ = false;
    std::deque<std::string> recent_;
    int sidCounter_ = 0;
};

/// Arguments as JSON: strings, numbers, null, and a map as an object of its entries.
nlohmann::json argsJson(const std::vector<Kf::NativeArg>& args);

}  // namespace host
