// The game's only way to ads: by position name ("banner", "exit_game",
// "level_fail", "skin_mfzs", ...) it tells whether an ad is ready, opens one
// without a callback, or opens a rewarded video whose callback hears true only
// when it was watched to the end. In the SDK's debug mode every ad counts as
// ready and rewarded videos succeed at once. A rewarded video that is not ready
// shows the hint "广告准备中" and leaves the callback uncalled.
//
//   KFTOOL::AdManager::Instance()->OpenAd("skin_mfzs", [](bool ok) { if (ok) unlock(); });
#pragma once
#include <functional>
#include <string>

namespace KFTOOL {

class AdManager {
public:
    /// The facade, made on first use; it holds no state.
    static AdManager* Instance();

    bool IsAdReady(const std::string& adName);
    /// Opens the ad without a callback; not ready: nothing happens.
    void OpenAd(const std::string& adName);
    /// Opens a rewarded ad; `callBackFun(true)` once it was watched, false when it failed.
    void OpenAd(const std::string& adName, std::function<void(bool)> callBackFun);

    /// How a hint reaches the player (the game's hint toast); unset, the text is logged.
    static inline std::function<void(const std::string&)> showHint;
};

}  // namespace KFTOOL
