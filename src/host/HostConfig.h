// What the desktop host answers for the SDK's questions: the channel, whether the
// channel brings its own exit dialog, the debug flag and ad readiness. Options set
// them; stored settings "HOST_*" override per machine (see the README).
#pragma once
#include <string>

namespace eng {
class StoredSettings;
}

namespace host {

enum class AdAvailability { Ready, None, Slow };

struct HostConfig {
    std::string channel = "desktop";
    bool sdkDebug = false;
    bool ownExitDialog = false;
    AdAvailability ads = AdAvailability::Ready;
    /// Under Slow, positions become ready this many seconds after start.
    double slowReadySeconds = 3;
    /// Length of the simulated rewarded video.
    double videoSeconds = 5;

    /// Applies "HOST_SDK_DEBUG", "HOST_OWN_EXIT", "HOST_ADS" (0 ready, 1 none, 2 slow)
    /// and "HOST_VIDEO_SECONDS" (1 to 60) when they are stored.
    void applyStored(const eng::StoredSettings& s);
};

/// "ready", "none" or "slow"; false for anything else.
bool parseAdAvailability(const std::string& text, AdAvailability& out);

}  // namespace host
