#include "publisher/sdk/ADBase.h"

#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/AndroidBridge.h"

namespace Kf {

namespace {
AndroidBridge& bridge() {
    return *AndroidBridge::Instance();
}
}  // namespace

void ADAndroid::OpenAd(const std::string& name) {
    bridge().CallFun("openAd", {name});
}

void ADAndroid::OpenAd(const std::string& name, int32_t width, int32_t height, int32_t x, int32_t y) {
    bridge().CallFun("openYsAd", {name, width, height, x, y});
}

void ADAndroid::OpenYsAd(const std::string& name, int32_t width, int32_t height, int32_t x, int32_t y) {
    bridge().CallFun("openYsAd", {name, width, height, x, y, int32_t(1)});
}

void ADAndroid::CloseAd(const std::string& name) {
    bridge().CallFun("closeAd", {name});
}

bool ADAndroid::IsAdReady(const std::string& name) {
    return bridge().CallFun<bool>("isAdReady", {name});
}

bool ADAndroid::IsAdBeOpenInLevel(const std::string& name, int32_t level) {
    return bridge().CallFun<bool>("isAdBeOpenInLevel", {name, level});
}

std::string ADAndroid::GetAdPositionParam(const std::string& name, const std::string& param) {
    return bridge().CallFun<std::string>("getAdPositionParam", {name, param});
}

bool ADAndroid::IsAdTypeExist(const std::string& name) {
    return bridge().CallFun<bool>("isAdTypeExist", {name});
}

int32_t ADAndroid::GetVideoLimitOpenNum() {
    return bridge().CallFun<int32_t>("getVideoLimitOpenNum");
}

void ADPc::OpenAd(const std::string& name) {
    if (ADManager* m = ADManager::Instance())
        m->VideoCallBack(name + "#true#1000#" + kTestSid + "#" + kTestAgent + "#video");
}

}  // namespace Kf
