// Plays the engine's voice lists through OpenAL Soft.
//
// Each voice id gets one AL source while the id is listed: a new id starts at the voice's
// playhead (AL_SEC_OFFSET), an id that is no longer listed is stopped and deleted, and
// every frame passes on the gain, pitch, position and looping that changed (OpenAL works a
// source out again on any set, even to the same value). Buffers are made once per
// clip and kept while the clip lives. A global pause pauses every source and resumes
// those it paused. The same class drives a sound card (createDeviceOutput) and the
// loopback device of OfflineAudioOutput: only the AlDevice underneath differs.
//
// Space. The world is left-handed (x right, y up, z forward), OpenAL right-handed, so
// z is negated for every position and direction handed to OpenAL. The AL listener sits
// at the origin with the frame's orientation; a source is placed along its direction from
// the listener. OpenAL's own distance model is off (AL_NONE): the output computes the
// attenuation as engine/audio/AudioSpace.h defines it (logarithmic, minDistance / distance
// between minDistance and maxDistance). Spatial blend b mixes flat and positioned sound:
// the gain is volume * lerp(1, attenuation, b), and the source's spread
// (AL_EXT_SOURCE_RADIUS) goes from all around the listener at b = 0 to a point at b = 1,
// so a half-blended voice is heard from its side but not only from there. A voice's
// highGain below 1 (air, a reflector) goes through an EFX low-pass (ALC_EXT_EFX) whose
// high-shelf gain it sets; without EFX the highs stay.
//
// Threading: construct, submit and destroy on one thread (the main thread).
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "backend/al/AudioOutput.h"

namespace backend {

class AlDevice;

class AlAudioOutput : public AudioOutput {
public:
    /// Opens the default sound device. With no sound hardware in sight it first sets
    /// ALSOFT_DRIVERS=null (unless already set) so OpenAL Soft opens its null device quietly;
    /// if no device opens at all, returns a NullAudioOutput. `note` (if given) says which.
    /// Call it before any other OpenAL use in the process, or the probing may print.
    static std::unique_ptr<AudioOutput> createDeviceOutput(std::string* note);

    /// Drives the given device (see AlDevice.h); used by createDeviceOutput and OfflineAudioOutput.
    explicit AlAudioOutput(std::unique_ptr<AlDevice> device);
    ~AlAudioOutput() override;
    AlAudioOutput(const AlAudioOutput&) = delete;
    AlAudioOutput& operator=(const AlAudioOutput&) = delete;

    void submit(const eng::AudioFrame& f, double dt) override;

    /// AL sources alive now (one per listed voice that has a clip).
    size_t sourceCount() const;
    /// AL buffers alive now (one per clip in use or still alive).
    size_t bufferCount() const;
    /// Voices that got no source because OpenAL had none left.
    size_t droppedVoices() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
