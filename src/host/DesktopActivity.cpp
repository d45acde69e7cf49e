/*
 * Answers calls made by method name from a table of lambdas that the constructor fills, and holds
 * the simulated ads and dialogs as plain state. An openAd call for a full-screen position either
 * reports failure at once or stores the ad. Later tick, closeFullScreenAd or closeAd finishes it
 * through endAd, which clears the state and posts the result to the world's message queue. All ad
 * timing uses the world's real-time clock, so tick has to be called regularly for a rewarded video
 * to end by itself.
 */
#include "host/DesktopActivity.h"

#include <chrono>
#include <ctime>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace host {

namespace {

using Kf::NativeArg;
using Kf::NativeValue;

// Returns null both for a missing argument and for one of another type, so handlers need a single
// test.
const std::string* strArg(const std::vector<NativeArg>& a, size_t i) {
    return i < a.size() ? std::get_if<std::string>(&a[i]) : nullptr;
}
const int32_t* intArg(const std::vector<NativeArg>& a, size_t i) {
    return i < a.size() ? std::get_if<int32_t>(&a[i]) : nullptr;
}

// This position opens as a rewarded video, which tick ends when its time is up. Other full-screen
// positions open as interstitials, which stay until closed.
bool isRewarded(const std::string& position) {
    return position == "skin_mfzs";
}

bool knownPosition(const std::string& p) {
    for (const char* known : kAdPositions)
        if (p == known) return true;
    return false;
}

std::string utcNow() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

// Accepts only "put" with exactly two strings and throws on anything else. A repeated key
// overwrites its value in place, so entries keeps first-insertion order and holds each key once.
NativeValue HostMap::Call(const std::string& method, const std::vector<NativeArg>& args) {
    const std::string* k = strArg(args, 0);
    const std::string* v = strArg(args, 1);
    if (method != "put" || !k || !v || args.size() != 2)
        throw Kf::NativeError("java.util.HashMap has no method " + method + " for these arguments");
    for (auto& e : entries)
        if (e.first == *k) {
            e.second = *v;
            return {};
        }
    entries.emplace_back(*k, *v);
    return {};
}

// A HostMap becomes an object of its entries and another native object its class name. A null
// object pointer, like any other kind of value, becomes null, so the array keeps one slot per
// argument.
nlohmann::json argsJson(const std::vector<NativeArg>& args) {
    nlohmann::json out = nlohmann::json::array();
    for (const NativeArg& a : args) {
        if (auto* s = std::get_if<std::string>(&a)) {
            out.push_back(*s);
        } else if (auto* i = std::get_if<int32_t>(&a)) {
            out.push_back(*i);
        } else if (auto* o = std::get_if<Kf::NativeObjectPtr>(&a); o && *o) {
            if (auto* m = dynamic_cast<HostMap*>(o->get())) {
                out.push_back(m->toJson());
            } else {
                out.push_back((*o)->ClassName());
            }
        } else {
            out.push_back(nullptr);
        }
    }
    return out;
}

DesktopActivity::DesktopActivity(eng::World& w, HostConfig cfg, StatsLog stats)
    : world_(w), cfg_(std::move(cfg)), stats_(std::move(stats)) {
    // Wraps a handler that has no result so that it fits the table's signature and returns an
    // empty value.
    auto none = [](auto f) {
        return [f](const Args& a) -> NativeValue {
            f(a);
            return {};
        };
    };
    methods_["ISDEBUG"] = [this](const Args&) -> NativeValue { return cfg_.sdkDebug; };
    methods_["isAdReady"] = [this](const Args& a) -> NativeValue {
        const std::string* p = strArg(a, 0);
        return p && adReady(*p);
    };
    methods_["openAd"] = none([this](const Args& a) {
        const std::string* p = strArg(a, 0);
        if (!p) return;
        if (*p == "banner") {
            // The banner follows readiness, so opening one that is not ready hides a banner
            // already shown. It posts no callback.
            banner_ = adReady(*p);
            return;
        }
        if (!adReady(*p)) {
            world_.nativeMessages().post("ADManager", "VideoCallBack", *p + "#false#0###");
            return;
        }
        if (ad_) {
            // One full-screen ad at a time; the second caller hears at once, so its
            // sound and its waiting callback come back.
            world_.nativeMessages().post("ADManager", "VideoCallBack", *p + "#false#0###");
            return;
        }
        // The opening time is what tick and videoSecondsLeft measure from.
        ad_ = FullScreenAd{*p, isRewarded(*p) ? AdKind::Rewarded : AdKind::Interstitial, now()};
    });
    methods_["openYsAd"] = none([this](const Args& a) {
        const std::string* p = strArg(a, 0);
        const int32_t *w = intArg(a, 1), *h = intArg(a, 2), *x = intArg(a, 3), *y = intArg(a, 4);
        if (!p || !w || !h || !x || !y) return;
        // Keyed by position, so opening the same one again replaces its box.
        if (adReady(*p)) natives_[*p] = NativeBox{*w, *h, *x, *y};
    });
    methods_["closeAd"] = none([this](const Args& a) {
        const std::string* p = strArg(a, 0);
        if (!p) return;
        // A position may be a native ad, the banner or the full-screen ad, so each is tried, and
        // erasing an absent key does nothing. A full-screen ad closed this way is reported as not
        // watched.
        natives_.erase(*p);
        if (*p == "banner") banner_ = false;
        if (ad_ && ad_->position == *p) endAd(false);
    });
    methods_["getAdPositionParam"] = [](const Args&) -> NativeValue { return std::string(); };
    methods_["isAdBeOpenInLevel"] = [](const Args&) -> NativeValue { return true; };
    methods_["isAdTypeExist"] = [](const Args& a) -> NativeValue {
        const std::string* p = strArg(a, 0);
        return p && knownPosition(*p);
    };
    methods_["getVideoLimitOpenNum"] = [](const Args&) -> NativeValue { return int32_t(0); };
    methods_["getChannel"] = [this](const Args&) -> NativeValue { return cfg_.channel; };
    methods_["openUserAgreementByWeb"] = none([this](const Args&) {
        if (openPage) openPage("agreement");
    });
    methods_["openPrivacyPolicy"] = none([this](const Args&) {
        if (openPage) openPage("privacy");
    });
    methods_["openMoreGame"] = none([this](const Args&) {
        if (openPage) openPage("more-games");
    });
    methods_["isSupportExit"] = [this](const Args&) -> NativeValue { return cfg_.ownExitDialog; };
    methods_["openExitGame"] = none([this](const Args&) { exitDialog_ = true; });
    methods_["applicationExit"] = none([this](const Args&) { world_.quit(0); });
    methods_["TJCustomEvent"] = none([this](const Args& a) {
        const std::string* id = strArg(a, 0);
        if (id) recordEvent(*id, a.size() > 1 ? &a[1] : nullptr);
    });
    methods_["screenDebugDialog"] = none([this](const Args&) { debugDialog_ = true; });
}

// The hook runs before the lookup, so unknown methods are reported too. They log a warning and
// return an empty value instead of throwing.
NativeValue DesktopActivity::Call(const std::string& method, const std::vector<NativeArg>& args) {
    if (onCall) onCall(method, argsJson(args));
    auto it = methods_.find(method);
    if (it == methods_.end()) {
        eng::warning("host: no method " + method);
        return {};
    }
    return it->second(args);
}

double DesktopActivity::now() const {
    return world_.clock().realtimeSinceStartup;
}

// An unknown position is never ready, whatever the configuration says. In Slow mode with
// slowReadySeconds at 5, the answer is false at 4.9 seconds and true from 5 on.
bool DesktopActivity::adReady(const std::string& position) const {
    if (!knownPosition(position)) return false;
    switch (cfg_.ads) {
        case AdAvailability::Ready:
            return true;
        case AdAvailability::None:
            return false;
        case AdAvailability::Slow:
            return now() >= cfg_.slowReadySeconds;
    }
    return false;
}

// Gives 0 without an ad and for interstitials. A 15 second video opened at 100 has 11 left at 104,
// and the result never goes below 0.
double DesktopActivity::videoSecondsLeft() const {
    if (!ad_ || ad_->kind != AdKind::Rewarded) return 0;
    double left = cfg_.videoSeconds - (now() - ad_->openedAt);
    return left > 0 ? left : 0;
}

void DesktopActivity::tick() {
    if (ad_ && ad_->kind == AdKind::Rewarded && now() - ad_->openedAt >= cfg_.videoSeconds) endAd(true);
}

void DesktopActivity::closeFullScreenAd() {
    if (!ad_) return;
    // An interstitial counts as watched whenever it is closed, a rewarded video only once its time
    // has run out.
    endAd(ad_->kind == AdKind::Interstitial || videoSecondsLeft() <= 0);
}

// Needs an open ad. The position is copied first because reset destroys it. The first rewarded
// video watched to its end posts "skin_mfzs#true#1200#desktop-1#desktop-sim#video". The counter
// also rises for unwatched ads, so each ending has its own number.
void DesktopActivity::endAd(bool watched) {
    std::string pos = ad_->position;
    ad_.reset();
    ++sidCounter_;
    world_.nativeMessages().post("ADManager", "VideoCallBack",
                                 pos + "#" + (watched ? "true" : "false") + "#1200#desktop-" +
                                     std::to_string(sidCounter_) + "#desktop-sim#" +
                                     (isRewarded(pos) ? "video" : "interstitial"));
}

void DesktopActivity::exitDialogQuit() {
    exitDialog_ = false;
    world_.quit(0);
}

// Attributes that are missing, null or not a HostMap are written as an empty object, so every line
// has the same fields.
void DesktopActivity::recordEvent(const std::string& id, const NativeArg* attrs) {
    nlohmann::json line;
    line["event"] = id;
    nlohmann::json a = nlohmann::json::object();
    if (attrs)
        if (auto* o = std::get_if<Kf::NativeObjectPtr>(attrs); o && *o)
            if (auto* m = dynamic_cast<HostMap*>(o->get())) a = m->toJson();
    line["attributes"] = a;
    line["utc"] = utcNow();
    std::string text = line.dump();
    // The event joins the short on-screen history, capped at five, before the write, so a failed
    // append still leaves it there.
    recent_.push_back(id + " " + a.dump());
    while (recent_.size() > 5) recent_.pop_front();
    std::string err;
    if (!stats_.append(text, &err)) eng::warning("statistics not recorded: " + err);
}

}  // namespace host
