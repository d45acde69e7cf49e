#include "publisher/sdk/ServiceBases.h"

#include "publisher/sdk/AndroidBridge.h"

namespace Kf {

namespace {
AndroidBridge& bridge() {
    return *AndroidBridge::Instance();
}
}  // namespace

void CoreAndroid::OpenPrivacyPolicy() {
    bridge().CallFun("openPrivacyPolicy");
}
void CoreAndroid::OpenUserAgreementByWeb() {
    bridge().CallFun("openUserAgreementByWeb");
}
std::string CoreAndroid::GetChannel() {
    return bridge().CallFun<std::string>("getChannel");
}

bool PayAndroid::IsSupportExit() {
    return bridge().CallFun<bool>("isSupportExit");
}
void PayAndroid::OpenExitGame() {
    bridge().CallFun("openExitGame");
}
void PayAndroid::OpenMoreGame() {
    bridge().CallFun("openMoreGame");
}

void ToolAndroid::ApplicationExit() {
    bridge().CallFun("applicationExit");
}

void TjAndroid::TJCustomEvent(const std::string& eventId, const TjAttributes* attributes) {
    NativeObjectPtr map = attributes ? NativeRuntime::NewObject("java.util.HashMap") : nullptr;
    if (map)
        for (auto& kv : *attributes) map->Call("put", {kv.first, kv.second});
    bridge().CallFun("TJCustomEvent", {eventId, map ? NativeArg(map) : NativeArg(nullptr)});
}

}  // namespace Kf
