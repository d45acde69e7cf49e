#include "backend/al/OfflineAudio.h"

#include "backend/al/AlExtensions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "backend/al/AlDevice.h"
#include "engine/assets/Wav.h"

namespace backend {

/// The loopback device: mixes only in advance(), into memory.
class LoopbackDevice : public AlDevice {
public:
    LoopbackDevice(ALCdevice* d, ALCcontext* c, LPALCRENDERSAMPLESSOFT render, int rate, bool floatOut)
        : AlDevice(d, c), render_(render), rate_(rate), float_(floatOut) {}

    void advance(double dt) override {
        if (!(dt > 0) || !std::isfinite(dt)) return;
        carry_ += dt * rate_;
        long long n = std::max(0LL, std::llround(carry_));
        carry_ -= double(n);
        mix(size_t(n));
    }

    std::vector<float> samples;

private:
    void mix(size_t n) {
        // OpenAL Soft ramps gain changes, and a voice started mid-clip, over one mix call:
        // mixing in blocks of its usual device update keeps those ramps as a sound card has them.
        constexpr size_t kChunk = 1024;
        while (n > 0) {
            size_t k = std::min(n, kChunk);
            size_t at = samples.size();
            samples.resize(at + 2 * k);
            if (float_) {
                render_(device(), samples.data() + at, ALCsizei(k));
            } else {
                pcm_.resize(2 * k);
                render_(device(), pcm_.data(), ALCsizei(k));
                for (size_t i = 0; i < 2 * k; ++i) samples[at + i] = float(pcm_[i]) / 32768.0f;
            }
            n -= k;
        }
    }

    LPALCRENDERSAMPLESSOFT render_;
    int rate_;
    bool float_;
    double carry_ = 0;  // frames owed to (or ahead of) the exact time, in (-0.5, 0.5]
    std::vector<int16_t> pcm_;
};

std::unique_ptr<OfflineAudioOutput> OfflineAudioOutput::create(int rate, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<OfflineAudioOutput> {
        if (error) *error = why;
        return nullptr;
    };
    if (rate < 8000 || rate > 192000) return fail("offline audio: rate out of range");
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail("offline audio: OpenAL has no ALC_SOFT_loopback");
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !isSupported || !render) return fail("offline audio: loopback functions missing");

    ALCdevice* device = openLoopback(nullptr);
    if (!device) return fail("offline audio: cannot open a loopback device");
    ALCenum type = ALC_FLOAT_SOFT;
    if (!isSupported(device, rate, ALC_STEREO_SOFT, type)) type = ALC_SHORT_SOFT;
    if (!isSupported(device, rate, ALC_STEREO_SOFT, type)) {
        alcCloseDevice(device);
        return fail("offline audio: the loopback device cannot mix stereo at that rate");
    }
    std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, type,
                                 ALC_FREQUENCY, rate};
    // A user's alsoft.conf must not change what tests hear: no head-related filtering, and no
    // limiter, whose gain riding (and look-ahead) would make the mix more than a plain sum.
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter"))
        attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    attrs.push_back(0);
    ALCcontext* context = alcCreateContext(device, attrs.data());
    if (!context) {
        alcCloseDevice(device);
        return fail("offline audio: cannot create a context on the loopback device");
    }
    auto loop = std::make_unique<LoopbackDevice>(device, context, render, rate, type == ALC_FLOAT_SOFT);
    LoopbackDevice* raw = loop.get();
    auto mixer = std::make_unique<AlAudioOutput>(std::move(loop));
    return std::unique_ptr<OfflineAudioOutput>(new OfflineAudioOutput(std::move(mixer), raw, rate));
}

OfflineAudioOutput::OfflineAudioOutput(std::unique_ptr<AlAudioOutput> mixer, LoopbackDevice* loop, int rate)
    : mixer_(std::move(mixer)), loop_(loop), rate_(rate) {}

OfflineAudioOutput::~OfflineAudioOutput() = default;

void OfflineAudioOutput::submit(const eng::AudioFrame& f, double dt) { mixer_->submit(f, dt); }

const std::vector<float>& OfflineAudioOutput::samples() const { return loop_->samples; }

void OfflineAudioOutput::clearSamples() {
    loop_->samples.clear();
    loop_->samples.shrink_to_fit();
}

float softLimit(float x) {
    // below the knee the mix is untouched; above it peaks bend smoothly towards full scale
    // instead of being cut flat when they are written as 16-bit samples
    constexpr float kKnee = 0.8f;
    const float a = std::fabs(x);
    if (!(a > kKnee)) return std::isfinite(x) ? x : 0.0f;
    const float y = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return x < 0 ? -y : y;
}

bool OfflineAudioOutput::writeWav(const std::string& path, std::string* error) const {
    std::vector<float> out(loop_->samples.size());
    std::transform(loop_->samples.begin(), loop_->samples.end(), out.begin(), softLimit);
    return eng::writeWav(path, out.data(), out.size() / 2, 2, rate_, error);
}

}  // namespace backend
