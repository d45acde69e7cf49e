/*
 * Forwards ad requests by method name and argument list to the Android host, where Send expects no
 * answer and Ask returns a typed one. The desktop variant instead feeds a made-up result straight
 * back to ADManager.
 */
#include "publisher/sdk/ADBase.h"

#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/AndroidBridge.h"

namespace Kf {

void ADAndroid::OpenAd(const std::string& name) {
    AndroidBridge::Send("openAd", {name});
}

void ADAndroid::OpenAd(const std::string& name, int32_t width, int32_t height, int32_t x, int32_t y) {
    AndroidBridge::Send("openYsAd", {name, width, height, x, y});
}

// Reaches the same host method as the five-argument OpenAd; only the trailing 1 tells the two
// calls apart.
void ADAndroid::OpenYsAd(const std::string& name, int32_t width, int32_t height, int32_t x, int32_t y) {
    AndroidBridge::Send("openYsAd", {name, width, height, x, y, int32_t(1)});
}

void ADAndroid::CloseAd(const std::string& name) {
    AndroidBridge::Send("closeAd", {name});
}

bool ADAndroid::IsAdReady(const std::string& name) {
    return AndroidBridge::Ask<bool>("isAdReady", {name});
}

bool ADAndroid::IsAdBeOpenInLevel(const std::string& name, int32_t level) {
    return AndroidBridge::Ask<bool>("isAdBeOpenInLevel", {name, level});
}

std::string ADAndroid::GetAdPositionParam(const std::string& name, const std::string& param) {
    return AndroidBridge::Ask<std::string>("getAdPositionParam", {name, param});
}

bool ADAndroid::IsAdTypeExist(const std::string& name) {
    return AndroidBridge::Ask<bool>("isAdTypeExist", {name});
}

int32_t ADAndroid::GetVideoLimitOpenNum() {
    return AndroidBridge::Ask<int32_t>("getVideoLimitOpenNum");
}

// The answer arrives before this call returns, so the caller's callback must already be
// registered. Without a manager nothing is answered.
void ADPc::OpenAd(const std::string& name) {
    if (ADManager* m = ADManager::Instance())
        m->VideoCallBack(name + "#true#1000#" + kTestSid + "#" + kTestAgent + "#video");
}

}  // namespace Kf
