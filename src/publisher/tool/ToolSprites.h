// The toolkit's own sprites, drawn by code at start-up: the settings panel's sound
// icons, white on transparent like the game panel's glyphs.
#pragma once

namespace KFTOOL {

inline constexpr const char* kAudioOnSprite = "kf_audio_on";
inline constexpr const char* kAudioOffSprite = "kf_audio_off";

/// Registers the sprites above; call before scenes that name them load.
void registerToolSprites();

}  // namespace KFTOOL
