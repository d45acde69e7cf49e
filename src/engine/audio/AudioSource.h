// Audio source component. The engine counts each playback's playhead itself (in
// real seconds times pitch), so whether a source is playing is the same on every
// machine, with or without a sound card; outputs only follow.
#pragma once
#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class AudioSource : public Behaviour {
    ENG_COMPONENT(AudioSource, "AudioSource")
public:
    ClipPtr clip;
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    template <class V>
    void fields(V& v) {
        v("clip", clip);
        v("volume", volume);
        v("pitch", pitch);
        v("spatialBlend", spatialBlend);
        v("minDistance", minDistance);
        v("maxDistance", maxDistance);
        v("loop", loop);
        v("playOnAwake", playOnAwake);
        v("mute", mute);
        v.state("isPlaying", playing_);
    }

    /// Plays the clip from its start (a new playback, even if already playing).
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    double playhead() const { return playhead_; }
    uint64_t voiceId() const { return voiceId_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    bool playing_ = false;
    double playhead_ = 0;
    uint64_t voiceId_ = 0;
};

/// Marks the object whose pose is the listener's (usually the main camera).
class AudioListener : public Component {
    ENG_COMPONENT(AudioListener, "AudioListener")
public:
    template <class V>
    void fields(V&) {}
};

}  // namespace eng
