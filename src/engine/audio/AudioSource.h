// Audio source component. The engine counts each playback's playhead itself (in
// real seconds times pitch), so whether a source is playing is the same on every
// machine, with or without a sound card; outputs only follow.
//
// A positioned source (spatial blend above 0) is heard distance / 343 m/s after play():
// it counts as playing from the call, its playhead starts when the sound arrives. A loop
// with randomStart stands for a sound that was going on already and is heard at once.
// Each play() may vary the level and pitch a little (randomVolume, randomPitch) and
// start a loop at a random point (randomStart), drawn from the audio system's own
// seeded stream, so seeded runs stay the same and the game's draws are not disturbed.
//
// A clip that is not ready yet (still being synthesised at start-up) holds the whole
// playback back: the source counts as playing, and its arrival delay and playhead only
// start to run once the clip is ready, from the clip's start. A bang, a shot or a
// whistle is mostly its attack, so joining it late at the "right" offset would lose the
// sound itself; the wait is a clip's making time, only in the first moments of a run.
// A loop with randomStart draws its start point at play() as usual and takes it once
// the length is known. A source destroyed first only drops its share of the handle.
#pragma once
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/math/Vec.h"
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
    std::string group;       // mixer group whose volume scales this source ("" = none)
    float randomVolume = 0;  // each play's level is volume * [1 - randomVolume, 1]
    float randomPitch = 0;   // each play's pitch is pitch * [1 - randomPitch, 1 + randomPitch]
    bool randomStart = false;// a looping clip starts anywhere in its length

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
        v("group", group);
        v("randomVolume", randomVolume);
        v("randomPitch", randomPitch);
        v("randomStart", randomStart);
        v.state("isPlaying", playing_);
    }

    /// Plays the clip from its start (a new playback, even if already playing).
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    /// Seconds into the clip; 0 while the sound is still on its way to the listener.
    double playhead() const { return playhead_; }
    /// Seconds until the sound reaches the listener; 0 once it has.
    double arrivalDelay() const { return delay_; }
    uint64_t voiceId() const { return voiceId_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    bool playing_ = false;
    double playhead_ = 0;
    double delay_ = 0;
    bool waiting_ = false; // the clip is not ready yet: nothing runs
    float startAt_ = -1;   // a randomStart loop's drawn point, while its clip is not ready
    float playGain_ = 1;   // this play's drawn level
    float playPitch_ = 1;  // and pitch
    uint64_t voiceId_ = 0;
    VisitSlot playingSlot_;
};

/// Marks the object whose pose is the listener's (usually the main camera).
class AudioListener : public Component {
    ENG_COMPONENT(AudioListener, "AudioListener")
public:
    template <class V>
    void fields(V&) {}
};

/// A large flat surface of the scenery (a hillside, a tree line) that throws back a
/// delayed, darker copy of each positioned one-shot sound. The surface is the rectangle
/// `size` (width along the object's right, height along its up) through the object's
/// position, facing along its forward; sounds and listeners behind it are not reflected.
class AudioReflector : public Component {
    ENG_COMPONENT(AudioReflector, "AudioReflector")
public:
    float gain = 0.4f;      // share of the level thrown back
    float highGain = 0.4f;  // share of the highs thrown back
    Vec2 size{1000, 200};

    template <class V>
    void fields(V& v) {
        v("gain", gain);
        v("highGain", highGain);
        v("size", size);
    }
};

/// A mixer group's volume: every source whose `group` names it is scaled by `volume`.
class AudioMixerGroup : public Component {
    ENG_COMPONENT(AudioMixerGroup, "AudioMixerGroup")
public:
    std::string group;
    float volume = 1;

    template <class V>
    void fields(V& v) {
        v("group", group);
        v("volume", volume);
    }
};

}  // namespace eng
