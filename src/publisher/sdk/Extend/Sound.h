// Mutes the game while a rewarded ad plays and restores what was there before.
#pragma once

namespace Kf::Extend {

class Sound {
public:
    /// Saves the global audio pause, then pauses.
    static void SoundMute();
    /// Puts the global audio pause back to what SoundMute saved.
    static void SoundOpen();
    static inline bool audioListennerPause = false;
};

}  // namespace Kf::Extend
