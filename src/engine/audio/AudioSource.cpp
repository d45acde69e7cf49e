#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/math/Mathf.h"
#include "engine/scene/World.h"

namespace eng {

void AudioSource::play() {
    AudioSystem& a = object().world().audio();
    playing_ = clip != nullptr;
    playhead_ = 0;
    delay_ = 0;
    startAt_ = -1;
    waiting_ = false;
    playGain_ = 1;
    playPitch_ = 1;
    voiceId_ = a.newVoiceId();
    if (!playing_) return;
    if (!object().isTemplate()) a.playingSources().join(*this, playingSlot_);
    waiting_ = !clip->ready();
    Random& r = a.chance();
    if (randomVolume > 0) playGain_ = 1.0f - clamp01(randomVolume) * r.value();
    if (randomPitch > 0) playPitch_ = 1.0f + clamp(randomPitch, 0.0f, 0.9f) * (2.0f * r.value() - 1.0f);
    if (randomStart && loop) {
        if (waiting_) startAt_ = r.value();  // placed in the loop once its length is known
        else if (clip->length() > 0) playhead_ = std::fmod(double(r.value()) * clip->length(), clip->length());
    }
    // a loop that starts anywhere stands for a sound that was going on already: no wait
    if (!(randomStart && loop)) delay_ = a.arrivalDelay(transform().position(), spatialBlend);
    // a loop's echo would only blur it; one-shot sounds (bangs, shots, whistles) get theirs
    if (!loop) {
        Voice v;
        v.clip = clip;
        v.volume = mute ? 0 : volume * playGain_;
        v.pitch = pitch * playPitch_;
        v.spatialBlend = spatialBlend;
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
        v.position = transform().position();
        a.addEchoes(v, group);
    }
}

void AudioSource::stop() {
    playing_ = false;
    playhead_ = 0;
    delay_ = 0;
}

void AudioSource::onEnable() {
    if (playOnAwake && !playing_) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace eng
