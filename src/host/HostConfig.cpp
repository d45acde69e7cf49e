/*
 * Lays stored values over the host's options and turns an ad readiness word into its enum value. A
 * key that is not stored leaves its field alone, so applyStored must run after the options are
 * set.
 */
#include "host/HostConfig.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"

namespace host {

void HostConfig::applyStored(const eng::StoredSettings& s) {
    if (s.hasKey("HOST_SDK_DEBUG")) sdkDebug = s.getInt("HOST_SDK_DEBUG") != 0;
    if (s.hasKey("HOST_OWN_EXIT")) ownExitDialog = s.getInt("HOST_OWN_EXIT") != 0;
    if (s.hasKey("HOST_ADS")) {
        int v = s.getInt("HOST_ADS");
        // The cast relies on the enum's order Ready, None, Slow: 2 gives Slow, while 3 is logged
        // and ads stays unchanged.
        if (v >= 0 && v <= 2)
            ads = AdAvailability(v);
        else
            eng::warning("stored HOST_ADS must be 0 (ready), 1 (none) or 2 (slow), not " + std::to_string(v));
    }
    if (s.hasKey("HOST_VIDEO_SECONDS")) {
        int v = s.getInt("HOST_VIDEO_SECONDS");
        if (v >= 1 && v <= 60)
            videoSeconds = v;
        else
            eng::warning("stored HOST_VIDEO_SECONDS must be 1 to 60, not " + std::to_string(v));
    }
}

// The match is case-sensitive, and out keeps its value on false.
bool parseAdAvailability(const std::string& text, AdAvailability& out) {
    if (text == "ready")
        out = AdAvailability::Ready;
    else if (text == "none")
        out = AdAvailability::None;
    else if (text == "slow")
        out = AdAvailability::Slow;
    else
        return false;
    return true;
}

}  // namespace host
