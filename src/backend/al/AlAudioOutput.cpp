#include "backend/al/AlAudioOutput.h"

#include "backend/al/AlExtensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/al/AlDevice.h"
#include "engine/audio/AudioSpace.h"
#include "engine/math/Mathf.h"

namespace backend {

AlDevice::~AlDevice() {
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

void AlDevice::makeCurrent() {
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Far enough that a source of radius 1 has next to no spread; OpenAL's own distance
// attenuation is off, so this distance is only ever a spread.
constexpr float kPointDistance = 1000.0f;
constexpr float kMaxGain = 4.0f;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

/// Where and how loud a voice is, before the listener's gain: `offset` points from the
/// listener towards where the source is heard, in world axes; zero means all around.
struct Placement {
    float gain;
    eng::Vec3 offset;
};

Placement place(const eng::Voice& v, const eng::Vec3& listener, bool haveRadius) {
    float b = eng::clamp01(finiteOr(v.spatialBlend, 0));
    eng::Vec3 off = v.position - listener;
    float d = off.length();
    if (!std::isfinite(d)) d = 0, off = {};
    float gain = eng::distanceGain(std::min(finiteOr(v.volume, 0), kMaxGain), d, b, v.minDistance, v.maxDistance);
    if (b <= 0 || d < 1e-4f) return {gain, {}};
    float dist;
    if (haveRadius) {
        // OpenAL Soft spreads a source of radius 1 at distance d over 2pi - pi*d for d < 1
        // and over 2*asin(1/d) beyond: pick the distance that gives the spread (1 - b) * 2pi.
        float spread = (1.0f - b) * 2.0f * kPi;
        if (spread >= kPi)
            dist = (2.0f * kPi - spread) / kPi;
        else
            dist = spread > 1e-3f ? std::min(kPointDistance, 1.0f / std::sin(0.5f * spread)) : kPointDistance;
    } else {
        // no spread control: half-blended and above is heard from its side, below from all round
        if (b < 0.5f) return {gain, {}};
        dist = kPointDistance;
    }
    return {gain, off * (dist / d)};
}

}  // namespace

struct AlAudioOutput::Impl {
    struct Buffer {
        eng::ClipPtr clip;  // kept alive while the buffer is, so its address is not reused
        ALuint id = 0;
        int users = 0;
    };
    struct Source {
        ALuint id = 0;
        const eng::AudioClip* clip = nullptr;
        uint64_t seen = 0;  // last frame that listed the voice
        bool held = false;  // to be played when the global pause ends
        float highGain = 1; // what its direct filter keeps of the highs
        // What OpenAL was last told: a property set anew, even to the same value, has the
        // mixer work out the source's panning and gains again, so only changes are sent.
        float gain = -1;
        float pitch = -1;
        eng::Vec3 offset{NAN, NAN, NAN};
        int loop = -1;
    };

    std::unique_ptr<AlDevice> device;
    bool floatBuffers = false;
    bool radius = false;
    // EFX low-pass: one filter object, whose settings each source copies when attached
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
    ALuint lowpass = 0;
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;
    std::unordered_map<const eng::AudioClip*, Buffer> buffers;
    std::map<uint64_t, Source> sources;  // ordered by id: a deterministic order of AL calls
    uint64_t frame = 0;
    bool paused = false;
    size_t dropped = 0;

    ALuint bufferFor(const eng::ClipPtr& clip) {
        auto it = buffers.find(clip.get());
        if (it == buffers.end()) {
            Buffer b;
            b.clip = clip;
            alGenBuffers(1, &b.id);
            const auto& s = clip->samples;
            const auto bytes = ALsizei(s.size() * (floatBuffers ? sizeof(float) : sizeof(int16_t)));
            if (floatBuffers) {
                alBufferData(b.id, AL_FORMAT_MONO_FLOAT32, s.data(), bytes, clip->sampleRate);
            } else {
                std::vector<int16_t> pcm(s.size());
                for (size_t i = 0; i < s.size(); ++i)
                    pcm[i] = int16_t(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
                alBufferData(b.id, AL_FORMAT_MONO16, pcm.data(), bytes, clip->sampleRate);
            }
            it = buffers.emplace(clip.get(), std::move(b)).first;
        }
        ++it->second.users;
        return it->second.id;
    }

    void release(Source& s) {
        alSourceStop(s.id);
        alSourcei(s.id, AL_BUFFER, 0);
        alDeleteSources(1, &s.id);
        if (auto it = buffers.find(s.clip); it != buffers.end()) --it->second.users;
    }

    /// Drops buffers no source plays whose clip nobody but this cache holds any more.
    void pruneBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.users == 0 && it->second.clip.use_count() == 1) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The listener as OpenAL was last told (a listener change has every source worked out again).
    float listenerGain = -1;
    std::array<ALfloat, 6> orientation{NAN};

    void setListener(const eng::AudioFrame& f) {
        const float gain = std::clamp(finiteOr(f.masterVolume, 0), 0.0f, kMaxGain);
        if (gain != listenerGain) alListenerf(AL_GAIN, listenerGain = gain);
        eng::Vec3 fw = f.listenerRotation * eng::Vec3::forward();
        eng::Vec3 up = f.listenerRotation * eng::Vec3::up();
        const std::array<ALfloat, 6> o = {fw.x, fw.y, -fw.z, up.x, up.y, -up.z};
        if (o != orientation) alListenerfv(AL_ORIENTATION, (orientation = o).data());
    }

    /// Makes the source of a voice heard for the first time; false when OpenAL has none left.
    bool create(const eng::Voice& v, Source& s) {
        alGetError();
        alGenSources(1, &s.id);
        if (alGetError() != AL_NO_ERROR) return false;
        s.clip = v.clip.get();
        alSourcei(s.id, AL_BUFFER, ALint(bufferFor(v.clip)));
        alSourcei(s.id, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(s.id, AL_MAX_GAIN, kMaxGain);
        if (radius) alSourcef(s.id, AL_SOURCE_RADIUS, 1.0f);
        return true;
    }

    void update(const eng::Voice& v, Source& s, const eng::Vec3& listener) {
        Placement p = place(v, listener, radius);
        float hf = std::clamp(finiteOr(v.highGain, 1), 0.0f, 1.0f);
        if (lowpass && hf != s.highGain) {
            filterf(lowpass, AL_LOWPASS_GAIN, 1.0f);
            filterf(lowpass, AL_LOWPASS_GAINHF, hf);
            alSourcei(s.id, AL_DIRECT_FILTER, hf < 1.0f ? ALint(lowpass) : ALint(AL_FILTER_NULL));
            s.highGain = hf;
        }
        if (p.gain != s.gain) alSourcef(s.id, AL_GAIN, s.gain = p.gain);
        const float pitch = std::clamp(finiteOr(v.pitch, 1), 1e-3f, 16.0f);
        if (pitch != s.pitch) alSourcef(s.id, AL_PITCH, s.pitch = pitch);
        if (!(p.offset.x == s.offset.x && p.offset.y == s.offset.y && p.offset.z == s.offset.z)) {
            s.offset = p.offset;
            alSource3f(s.id, AL_POSITION, p.offset.x, p.offset.y, -p.offset.z);
        }
        const int loop = v.loop ? 1 : 0;
        if (loop != s.loop) alSourcei(s.id, AL_LOOPING, (s.loop = loop) ? AL_TRUE : AL_FALSE);
    }

    /// Seeks a new source to the voice's playhead; false when a one-shot voice is already over.
    bool seek(const eng::Voice& v, const Source& s) {
        const double len = v.clip->length();
        double at = std::isfinite(v.playhead) ? std::max(0.0, v.playhead) : 0.0;
        if (v.loop) at = std::fmod(at, len);
        if (at >= len) return false;
        alSourcef(s.id, AL_SEC_OFFSET, float(at));
        return true;
    }
};

AlAudioOutput::AlAudioOutput(std::unique_ptr<AlDevice> device) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.device = std::move(device);
    m.device->makeCurrent();
    m.floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32");
    m.radius = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        m.deferUpdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        m.processUpdates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
        if (!m.deferUpdates || !m.processUpdates) m.deferUpdates = nullptr, m.processUpdates = nullptr;
    }
    if (alcIsExtensionPresent(m.device->device(), "ALC_EXT_EFX")) {
        m.genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        m.deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        m.filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        m.filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        if (m.genFilters && m.deleteFilters && m.filteri && m.filterf) {
            alGetError();
            m.genFilters(1, &m.lowpass);
            m.filteri(m.lowpass, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            if (alGetError() != AL_NO_ERROR) {
                if (m.lowpass) m.deleteFilters(1, &m.lowpass);
                m.lowpass = 0;
            }
        }
    }
    alDistanceModel(AL_NONE);  // attenuation is computed here, from the voice's own distances
    alDopplerFactor(0.0f);     // voices carry no velocity; their pitch is the engine's
}

AlAudioOutput::~AlAudioOutput() {
    Impl& m = *impl_;
    m.device->makeCurrent();
    for (auto& [id, s] : m.sources) m.release(s);
    m.sources.clear();
    for (auto& [clip, b] : m.buffers) alDeleteBuffers(1, &b.id);
    m.buffers.clear();
    if (m.lowpass) m.deleteFilters(1, &m.lowpass);
}

void AlAudioOutput::submit(const eng::AudioFrame& f, double dt) {
    Impl& m = *impl_;
    m.device->makeCurrent();
    ++m.frame;
    // One frame's changes land in the mix together, not half in one mixer update.
    if (m.deferUpdates) m.deferUpdates();
    m.setListener(f);

    std::vector<ALuint> start;
    for (const eng::Voice& v : f.voices) {
        if (!v.clip || v.clip->samples.empty() || v.clip->sampleRate <= 0) continue;
        auto it = m.sources.find(v.id);
        if (it != m.sources.end() && it->second.clip != v.clip.get()) {
            // the same playback was given another clip: start that one afresh
            m.release(it->second);
            m.sources.erase(it);
            it = m.sources.end();
        }
        bool fresh = it == m.sources.end();
        if (fresh) {
            Impl::Source s;
            if (!m.create(v, s)) {
                ++m.dropped;
                continue;
            }
            it = m.sources.emplace(v.id, s).first;
        }
        Impl::Source& s = it->second;
        s.seen = m.frame;
        m.update(v, s, f.listenerPosition);
        if (fresh && m.seek(v, s)) {
            if (f.paused)
                s.held = true;
            else
                start.push_back(s.id);
        }
    }

    for (auto it = m.sources.begin(); it != m.sources.end();) {
        if (it->second.seen != m.frame) {
            m.release(it->second);
            it = m.sources.erase(it);
        } else {
            ++it;
        }
    }

    if (f.paused && !m.paused) {
        for (auto& [id, s] : m.sources) {
            ALint state = AL_STOPPED;
            alGetSourcei(s.id, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) {
                alSourcePause(s.id);
                s.held = true;
            }
        }
    } else if (!f.paused) {
        for (auto& [id, s] : m.sources) {
            if (!s.held) continue;
            start.push_back(s.id);
            s.held = false;
        }
    }
    m.paused = f.paused;
#ifdef __EMSCRIPTEN__
    // The browser's alSourcePlayv (emscripten 3.1.6) hands ids where it needs sources.
    for (ALuint id : start) alSourcePlay(id);
#else
    if (!start.empty()) alSourcePlayv(ALsizei(start.size()), start.data());
#endif

    if (m.processUpdates) m.processUpdates();
    m.pruneBuffers();
    alGetError();  // a bad value in one frame must not read as an error in the next
    m.device->advance(dt);
}

size_t AlAudioOutput::sourceCount() const { return impl_->sources.size(); }
size_t AlAudioOutput::bufferCount() const { return impl_->buffers.size(); }
size_t AlAudioOutput::droppedVoices() const { return impl_->dropped; }

namespace {

/// Whether a sound server or a sound card is there to open. Without one OpenAL Soft's
/// probing of PulseAudio and ALSA fills stderr with complaints before it gives up.
bool soundHardwareInSight() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* s = std::getenv("PULSE_SERVER"); s && *s) return true;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
        if (fs::exists(fs::path(rt) / "pulse" / "native", ec) || fs::exists(fs::path(rt) / "pipewire-0", ec))
            return true;
    }
    if (fs::exists("/dev/dsp", ec)) return true;
    for (const auto& e : fs::directory_iterator("/dev/snd", ec))
        if (std::string_view(e.path().filename().c_str()).starts_with("pcm")) return true;
    return false;
}

}  // namespace

std::unique_ptr<AudioOutput> AlAudioOutput::createDeviceOutput(std::string* note) {
    auto say = [&](std::string text) {
        if (note) *note = std::move(text);
    };
    bool quietNull = false;
#ifdef __EMSCRIPTEN__
    const bool lookForCards = false;  // the browser's OpenAL plays through WebAudio
#else
    const bool lookForCards = !std::getenv("ALSOFT_DRIVERS");
#endif
    if (lookForCards && !soundHardwareInSight()) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        quietNull = true;
    }
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    const bool nullDriver = drivers && std::string_view(drivers) == "null";

    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        say("audio: no sound device could be opened; sound is off");
        return std::make_unique<NullAudioOutput>();
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        say("audio: the sound device gave no context; sound is off");
        return std::make_unique<NullAudioOutput>();
    }
    const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    if (quietNull)
        say("audio: no sound hardware found; mixing into OpenAL Soft's null device (nothing is heard)");
    else if (nullDriver)
        say("audio: ALSOFT_DRIVERS=null; mixing into OpenAL Soft's null device (nothing is heard)");
    else
        say(std::string("audio: playing on ") + (name ? name : "the default device"));
    return std::make_unique<AlAudioOutput>(std::make_unique<AlDevice>(device, context));
}

}  // namespace backend
