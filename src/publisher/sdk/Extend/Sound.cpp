/*
 * Pauses audio and later restores the earlier state, so SoundMute must come first and audio
 * already paused stays paused.
 */
#include "publisher/sdk/Extend/Sound.h"

#include "engine/audio/AudioSystem.h"
#include "engine/scene/World.h"

namespace Kf::Extend {

void Sound::SoundMute() {
    eng::AudioSystem& a = eng::world().audio();
    audioListennerPause = a.paused();
    a.setPaused(true);
}

void Sound::SoundOpen() {
    eng::world().audio().setPaused(audioListennerPause);
}

}  // namespace Kf::Extend
