// Advances the playheads of all audio sources and lists the voices for an output.
// Holds the global pause that the settings panel's audio switch uses.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio/AudioFrame.h"

namespace eng {

class World;

class AudioSystem {
public:
    /// Global pause: every source holds its place and outputs go quiet.
    void setPaused(bool p) { paused_ = p; }
    bool paused() const { return paused_; }
    void setMasterVolume(float v) { master_ = v; }
    /// Moves playheads on by dt real seconds; ends sources that ran past their clip.
    void advance(World& w, float dt);
    /// The voices to play now, with the listener's pose.
    AudioFrame gather(World& w) const;
    uint64_t newVoiceId() { return ++lastVoice_; }
    /// A sound that plays once at a world position, owned by no source (effects' shots).
    void playOneShot(const ClipPtr& clip, const Vec3& position, float volume = 1, float spatialBlend = 0.5f,
                     float minDistance = 10, float maxDistance = 350);
    size_t oneShotCount() const { return oneShots_.size(); }

private:
    bool paused_ = false;
    float master_ = 1;
    uint64_t lastVoice_ = 0;
    std::vector<Voice> oneShots_;
};

}  // namespace eng
