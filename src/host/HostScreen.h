// What a host shows over the game (simulated ads, the channel's exit dialog, the
// SDK's debug dialog) and the taps it takes back: HostOverlay draws it, whichever
// host answers the publisher layer. Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "host/HostConfig.h"

namespace host {

/// The ad positions the game asks for; the host has an ad type for each.
inline constexpr const char* kAdPositions[] = {"banner",    "exit_game", "level_fail",
                                               "skin_mfzs", "load_msg",  "mini_video"};

class HostScreen {
public:
    virtual ~HostScreen() = default;

    enum class AdKind { Interstitial, Rewarded };
    struct FullScreenAd {
        std::string position;
        AdKind kind;
        double openedAt;  // unscaled seconds
    };
    struct NativeBox {
        int32_t width, height, x, y;  // pixels, x and y from the top-left corner
    };

    // ---- what is on screen
    virtual const std::optional<FullScreenAd>& fullScreenAd() const = 0;
    virtual const std::map<std::string, NativeBox>& nativeAds() const = 0;
    virtual bool bannerShown() const = 0;
    virtual bool exitDialogShown() const = 0;
    virtual bool debugDialogShown() const = 0;
    /// Seconds left of the rewarded video shown now (0 when none).
    virtual double videoSecondsLeft() const = 0;
    /// Recent statistics events, newest last, for the debug dialog.
    virtual const std::deque<std::string>& recentEvents() const = 0;
    virtual const HostConfig& config() const = 0;
    virtual bool adReady(const std::string& position) const = 0;

    // ---- what the player does with it
    /// Per frame: a rewarded video that ran its length ends as watched.
    virtual void tick() = 0;
    /// The close control of the ad on screen: an interstitial ends as shown, a
    /// rewarded video before its end as not watched.
    virtual void closeFullScreenAd() = 0;
    /// The exit dialog's buttons.
    virtual void exitDialogQuit() = 0;
    virtual void exitDialogCancel() = 0;
    virtual void closeDebugDialog() = 0;
};

}  // namespace host
