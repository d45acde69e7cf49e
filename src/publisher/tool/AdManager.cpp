/*
 * Puts the debug shortcut and the readiness check in front of Kf::ADManager. A rewarded request
 * first closes "load_msg", then either succeeds at once in debug mode or goes to the SDK if the ad
 * is ready. The SDK's result comes back as a plain bool.
 */
#include "publisher/tool/AdManager.h"

#include "engine/runtime/Log.h"
#include "publisher/sdk/ADManager.h"
#include "publisher/tool/UIManager.h"

namespace KFTOOL {

namespace {

Kf::ADManager* ads() {
    return Kf::ADManager::Instance();
}

void hint(const std::string& text) {
    if (AdManager::showHint)
        AdManager::showHint(text);
    else
        eng::log(text);
}

}  // namespace

AdManager* AdManager::Instance() {
    static AdManager facade;
    return &facade;
}

bool AdManager::IsAdReady(const std::string& adName) {
    if (UIManager::IsDebug()) eng::error("debugReady:" + adName);
    // Debug mode answers before the manager is looked up, so an ad counts as ready even when there
    // is no manager.
    if (UIManager::IsDebug()) return true;
    Kf::ADManager* m = ads();
    return m && m->IsAdReady(adName);
}

void AdManager::OpenAd(const std::string& adName) {
    if (Kf::ADManager* m = ads()) m->OpenAd(adName);
}

void AdManager::OpenAd(const std::string& adName, std::function<void(bool)> callBackFun) {
    Kf::ADManager* m = ads();
    if (m) m->CloseAd("load_msg");
    if (UIManager::IsDebug()) {
        eng::error("debugOpen:" + adName);
        if (callBackFun) callBackFun(true);
        return;
    }
    if (m && IsAdReady(adName)) {
        // The lambda holds its own copy of the callback, so it does not depend on this call's
        // parameter. Any result other than Success reaches the game as false.
        m->OpenAd(adName, [callBackFun](Kf::ADResult r, const Kf::ADParam*) {
            if (callBackFun) callBackFun(r == Kf::ADResult::Success);
        });
    } else if (callBackFun) {
        // The hint appears only if a callback was given; without one the request ends silently.
        hint("广告准备中");
    }
}

}  // namespace KFTOOL
