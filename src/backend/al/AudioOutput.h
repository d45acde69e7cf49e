// The narrow interface between the engine's audio and a sound device. Once a frame, on the
// main thread, after the frame's audio stage, the application hands the output the frame's
// voice list (engine/audio/AudioFrame.h); the output makes its device play exactly that.
// Implementations: AlAudioOutput (OpenAL Soft, a sound card or its null device),
// OfflineAudioOutput (OpenAL Soft's loopback device, mixing into memory for tests and the
// headless harness) and NullAudioOutput (nothing at all).
#pragma once
#include <cstddef>

#include "engine/audio/AudioFrame.h"

namespace backend {

class AudioOutput {
public:
    virtual ~AudioOutput();
    /// Plays what the frame lists; dt is the frame's real seconds
    virtual void submit(const eng::AudioFrame& f, double dt) = 0;
};

/// The dummy twin: takes every frame and plays nothing. Counts what it was given.
class NullAudioOutput : public AudioOutput {
public:
    void submit(const eng::AudioFrame& f, double dt) override;
    /// Frames submitted so far.
    size_t frames() const { return frames_; }
    /// Seconds of real time submitted so far.
    double seconds() const { return seconds_; }

private:
    size_t frames_ = 0;
    double seconds_ = 0;
};

}  // namespace backend
