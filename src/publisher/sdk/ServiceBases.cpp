/*
 * Turns the Android services' calls into named commands for the host activity. Send passes a
 * command without using a reply, while Ask returns a typed answer to the caller. Nothing is cached
 * here, so a repeated question goes to the bridge again.
 */
#include "publisher/sdk/ServiceBases.h"

#include "publisher/sdk/AndroidBridge.h"

namespace Kf {

void CoreAndroid::OpenPrivacyPolicy() {
    AndroidBridge::Send("openPrivacyPolicy");
}
void CoreAndroid::OpenUserAgreementByWeb() {
    AndroidBridge::Send("openUserAgreementByWeb");
}
std::string CoreAndroid::GetChannel() {
    return AndroidBridge::Ask<std::string>("getChannel");
}

bool PayAndroid::IsSupportExit() {
    return AndroidBridge::Ask<bool>("isSupportExit");
}
void PayAndroid::OpenExitGame() {
    AndroidBridge::Send("openExitGame");
}
void PayAndroid::OpenMoreGame() {
    AndroidBridge::Send("openMoreGame");
}

void ToolAndroid::ApplicationExit() {
    AndroidBridge::Send("applicationExit");
}

void TjAndroid::TJCustomEvent(const std::string& eventId, const TjAttributes* attributes) {
    NativeObjectPtr map = attributes ? NativeRuntime::NewObject("java.util.HashMap") : nullptr;
    // HashMap keeps one value per key, so a repeated key ends with its last value, and the order
    // of the attributes is not kept.
    if (map)
        for (auto& kv : *attributes) map->Call("put", {kv.first, kv.second});
    // A missing map still goes out as a null second argument, so the command has two arguments
    // either way.
    AndroidBridge::Send("TJCustomEvent", {eventId, map ? NativeArg(map) : NativeArg(nullptr)});
}

}  // namespace Kf
