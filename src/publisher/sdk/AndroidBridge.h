// The one way into the native SDK: calls a public method of the host activity by
// name. The activity is read once, when the bridge is created, from the static
// field "currentActivity" of the engine's player class; without one the bridge
// cannot be created ("AndroidManger curActivity is null !").
#pragma once
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "publisher/sdk/Extend/Singleton.h"
#include "publisher/sdk/NativeRuntime.h"

namespace Kf {

class AndroidBridge : public Extend::Singleton<AndroidBridge> {
public:
    AndroidBridge() = default;

    /// Reads the host activity; throws NativeError when there is none.
    void OnSingletonInit() override;

    /// Calls `name` on the activity, ignoring any result.
    void CallFun(const std::string& name) { call(name, {}); }
    void CallFun(const std::string& name, const std::vector<NativeArg>& args) { call(name, args); }
    /// Calls `name` and reads its result as R (bool, std::string or int32_t). A result
    /// of another kind is logged as a warning and reads as R's default.
    template <class R>
    R CallFun(const std::string& name, const std::vector<NativeArg>& args = {}) {
        static_assert(std::is_same_v<R, bool> || std::is_same_v<R, std::string> || std::is_same_v<R, int32_t>);
        NativeValue v = call(name, args);
        if (const R* r = std::get_if<R>(&v)) return *r;
        warnKind(name);
        return R{};
    }

    NativeObjectPtr curActivity;

    /// Calls `name` through the bridge. When the native side is missing or refuses
    /// the call, the error is logged and the call does nothing: a game without its
    /// SDK plays on.
    static void Send(const std::string& name, const std::vector<NativeArg>& args = {}) {
        try {
            Instance()->CallFun(name, args);
        } catch (const NativeError& e) {
            logError(e);
        }
    }
    /// The same for a call with a result; `fallback` when it could not be made.
    template <class R>
    static R Ask(const std::string& name, const std::vector<NativeArg>& args = {}, R fallback = R{}) {
        try {
            return Instance()->CallFun<R>(name, args);
        } catch (const NativeError& e) {
            logError(e);
            return fallback;
        }
    }

private:
    NativeValue call(const std::string& name, const std::vector<NativeArg>& args);
    static void warnKind(const std::string& name);
    static void logError(const NativeError& e);
};

}  // namespace Kf
