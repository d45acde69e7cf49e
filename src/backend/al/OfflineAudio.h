// Mixes the engine's voice lists into memory instead of a sound card, through OpenAL
// Soft's loopback device (ALC_SOFT_loopback). Tests and the headless harness use it: it
// needs no sound hardware and, fed the same frames, gives the same samples bit for bit
// (one thread mixes, only when submit() asks, with OpenAL Soft's output limiter and HRTF
// off so the mix stays a plain sum of the voices).
//
//   auto out = backend::OfflineAudioOutput::create(44100, &why);
//   for (each frame) out->submit(frame, dt);   // mixes round(dt * 44100) frames
//   out->writeWav("mix.wav");                   // or read out->samples()
//
// Source handling is AlAudioOutput's (see there for space, blend and pause); this class
// adds only the loopback device and the buffer the mix collects in. Memory grows by
// 8 bytes a frame at 44100 frames a second: long runs call clearSamples() as they go.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backend/al/AlAudioOutput.h"
#include "backend/al/AudioOutput.h"

namespace backend {

class LoopbackDevice;

/// A sample of the mix as it is written to a file: unchanged up to 0.8, then bent smoothly
/// towards full scale, never past it; a NaN becomes 0.
float softLimit(float x);

class OfflineAudioOutput : public AudioOutput {
public:
    /// A stereo mix at `rate` Hz; nullptr, with the reason in `error`, when OpenAL Soft has
    /// no loopback device or cannot mix that format.
    static std::unique_ptr<OfflineAudioOutput> create(int rate = 44100, std::string* error = nullptr);
    ~OfflineAudioOutput() override;

    /// Applies the frame, then mixes round(dt * rate) stereo frames; the fraction left over
    /// is carried into the next frame, so the mix keeps exact time over any number of frames.
    void submit(const eng::AudioFrame& f, double dt) override;

    /// Everything mixed so far, interleaved left, right, as floats (1 = full scale).
    const std::vector<float>& samples() const;
    /// Stereo frames in samples().
    size_t frames() const { return samples().size() / 2; }
    /// Frames a second.
    int rate() const { return rate_; }
    /// Forgets the samples mixed so far; the voices play on.
    void clearSamples();
    /// Writes samples() as a 16-bit stereo WAV file, peaks above 0.8 bent smoothly under
    /// full scale (softLimit); false, with the reason in `error`, on failure.
    bool writeWav(const std::string& path, std::string* error = nullptr) const;

    /// The source manager underneath, for its counts.
    const AlAudioOutput& mixer() const { return *mixer_; }

private:
    OfflineAudioOutput(std::unique_ptr<AlAudioOutput> mixer, LoopbackDevice* loop, int rate);
    std::unique_ptr<AlAudioOutput> mixer_;
    LoopbackDevice* loop_;  // owned by mixer_, lives as long as it
    int rate_;
};

}  // namespace backend
