// An OpenAL device with its one context: the device side of AlAudioOutput, private to
// backend/al. A playback device plays by itself on OpenAL Soft's mixer thread; the
// loopback device of OfflineAudioOutput mixes only when advance() asks it to.
// Lifetime: owned by one AlAudioOutput; destroying it destroys the context and closes
// the device, so every source and buffer must be deleted before.
#pragma once
#include <AL/alc.h>

namespace backend {

class AlDevice {
public:
    /// Takes over an open device and a context created on it (both non-null).
    AlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    virtual ~AlDevice();
    AlDevice(const AlDevice&) = delete;
    AlDevice& operator=(const AlDevice&) = delete;

    /// Makes this context the current one, so that AL calls reach it (several outputs may live at once).
    void makeCurrent();
    /// Called at the end of each submitted frame with the frame's real seconds.
    virtual void advance(double dt) { (void)dt; }

    ALCdevice* device() const { return device_; }
    ALCcontext* context() const { return context_; }

private:
    ALCdevice* device_;
    ALCcontext* context_;
};

}  // namespace backend
