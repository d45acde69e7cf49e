// Advances the playheads of all audio sources and lists the voices for an output.
// Holds the global pause that the settings panel's audio switch uses, the mute key's
// mute, the voice pool and the stream that varies each play.
//
// Space. A positioned sound (spatial blend above 0) reaches the listener distance / 343 m/s
// after it starts, and loses highs to the air on the way; each AudioReflector in the scene
// adds an echo of a positioned one-shot sound, from the image of the source behind the
// surface, later and darker by its longer path. Where the listener stands is the
// AudioListener's pose, else the main camera's.
//
// Voice pool. At most voiceLimit() voices are listed. When more want to sound, the
// quietest at the listener gives way (among equals the oldest), for good: it is not
// heard again, a one-shot is dropped and a source plays on silently until its end, so
// the game sees the same isPlaying with or without a pool.
//
// Clips not ready yet (AudioClip.h) hold their voices back, one-shots and echoes too:
// nothing of them counts down or is listed until an advance() finds the clip ready, and
// the next gather() lists it from its first sample. A run whose frames are not real time
// (headless: traces, WAVs) wants the same result whatever the workers' timing:
// setWaitForClips(true) has the first gather() or advance() after a play wait for the
// clip instead, so the playback runs as if the clip had been ready at play(). The frame
// that plays it is drawn before either, so the wait never holds up a first frame.
//
// Order each frame: gather() lists what the frame's hooks started, then advance() moves
// on by the frame's real time, so a sound is heard from its first sample.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioFrame.h"
#include "engine/math/Random.h"
#include "engine/scene/VisitList.h"

namespace eng {

class AudioSource;
class World;

class AudioSystem {
public:
    /// The audio of `w`, which owns it.
    explicit AudioSystem(World& w) : world_(w) {}

    /// Global pause: every source holds its place and outputs go quiet.
    void setPaused(bool p) { paused_ = p; }
    bool paused() const { return paused_; }
    void setMasterVolume(float v) { master_ = v; }
    /// Mute (the desktop's M key): everything plays on, nothing is heard.
    void setMuted(bool m) { muted_ = m; }
    bool muted() const { return muted_; }
    /// Seeds the stream that varies each play (the application passes its run seed).
    void reseed(uint64_t seed) { chance_.reseed(seed ^ 0x9e3779b97f4a7c15ull); }
    Random& chance() { return chance_; }
    /// Most voices listed at once; the rest give way (see above).
    void setVoiceLimit(size_t n) { limit_ = n; }
    size_t voiceLimit() const { return limit_; }
    /// Wait for a playback's clip instead of starting it late (see above).
    void setWaitForClips(bool w) { waitForClips_ = w; }
    bool waitsForClips() const { return waitForClips_; }
    /// Voices that gave way so far.
    size_t evictedCount() const { return evictedTotal_; }

    /// Moves playheads on by dt real seconds; ends sources that ran past their clip.
    void advance(World& w, float dt);
    /// The voices to play now, with the listener's pose.
    AudioFrame gather(World& w);
    uint64_t newVoiceId() { return ++lastVoice_; }
    /// A sound that plays once at a world position, owned by no source (effects' shots).
    void playOneShot(const ClipPtr& clip, const Vec3& position, float volume = 1,
                     float spatialBlend = 0.5f, float minDistance = 10, float maxDistance = 350);
    /// One-shot voices alive, echoes and those still on their way included.
    size_t oneShotCount() const { return oneShots_.size(); }

    /// The listener's position now (the origin when there is none).
    Vec3 listenerPosition() const;
    /// Seconds a sound from `position` takes to reach the listener (0 for a flat one).
    double arrivalDelay(const Vec3& position, float spatialBlend) const;
    /// Starts the echoes of a voice that begins now at `v.position` (in its mixer `group`).
    void addEchoes(const Voice& v, const std::string& group);
    /// Sources that are playing: the only ones a frame visits. A source joins on play().
    VisitList& playingSources() { return playing_; }

private:
    struct OneShot;
    /// Ends a playback's wait for its clip when it is ready (in the waiting mode, after
    /// waiting for it); false while it still waits.
    bool settle(AudioSource& s);
    bool settle(OneShot& o);
    struct OneShot {
        Voice v;
        std::string group;
        double delay = 0;  // seconds until it is heard
        bool waiting = false;  // its clip is not ready yet
    };
    World& world_;
    bool paused_ = false;
    bool muted_ = false;
    bool waitForClips_ = false;
    float master_ = 1;
    size_t limit_ = 40;
    size_t evictedTotal_ = 0;
    uint64_t lastVoice_ = 0;
    Random chance_{0x5eed};
    std::vector<OneShot> oneShots_;
    std::set<uint64_t> evicted_;  // source playbacks that gave way and must stay silent
    VisitList playing_;
};

}  // namespace eng
