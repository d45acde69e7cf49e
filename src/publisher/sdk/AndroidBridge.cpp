/*
 * Holds the host activity and passes calls on to it by name, with the logging that the header's
 * templates use.
 */
#include "publisher/sdk/AndroidBridge.h"

#include "engine/runtime/Log.h"

namespace Kf {

void AndroidBridge::OnSingletonInit() {
    curActivity = NativeRuntime::GetStaticField(NativeRuntime::kPlayerClass, "currentActivity");
    // Throwing from the creation hook means no instance is stored, so the next access tries again.
    if (!curActivity) throw NativeError("AndroidManger curActivity is null !");
}

NativeValue AndroidBridge::call(const std::string& name, const std::vector<NativeArg>& args) {
    return curActivity->Call(name, args);
}

void AndroidBridge::logError(const NativeError& e) {
    eng::error(e.what());
}

void AndroidBridge::warnKind(const std::string& name) {
    eng::warning("AndroidBridge: " + name + " answered a result of another kind");
}

}  // namespace Kf
